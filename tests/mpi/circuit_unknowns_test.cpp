#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/VX_SourceCards.h"
#include "basic/VX_Lists.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_GlobalPotentials.h"
#include "domain/VX_PutGet.h"
#include "io/VX_RunFiles.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "matrix/block/VX_BlockVector.h"
#include "mesh/core/VX_MeshSet.h"
#include "potential/VX_MeshPotentials.h"
#include "source/circuit/VX_Circuit.h"
#include "source/circuit/VX_CircuitPotentials.h"
#include "source/core/VX_FieldSources.h"
#include "source/core/VX_TimeEvolutions.h"
#include "source/core/calculate_load_vector.h"
#include "support/CardFileTest.h"

// The circuit unknowns of AC and transient runs over one domain per process: where the
// currents of the voltage-driven supplies live, how the copies of one are joined, the
// circuit rows of the right-hand sides against the loop equations they complete, and
// the currents taken back from a solution.
namespace {

using Complex = std::complex<double>;

constexpr int field_unknowns = 6;

// The field of a domain: field_unknowns independent unknowns, none shared with another
// domain, no couplings.
class FieldUnknowns : public VX_MeshPotentials {
 public:
  int CreatePotentials() override {
    for (int& item : items) NewPotential(&item, magnetic_variable_name, -1, 1.0);
    return numVariables;
  }
  int SetBoundaryConditions() override { return numVariables; }
  int AddConnections(VX_PotentialConnection&) override { return 0; }
  int items[field_unknowns] = {-1, -1, -1, -1, -1, -1};
};

std::unique_ptr<VX_MeshPotentials> make_field(VX_Mesh* mesh) {
  auto field = std::make_unique<FieldUnknowns>();
  field->mesh = mesh;
  return field;
}

int last_domain() { return mpi_size() - 1; }

// A current source whose load vector holds the given entries in one domain only.
class DomainSource : public VX_FieldSource {
 public:
  DomainSource(int id, int domain, std::vector<std::pair<int, double>> entries, double r)
      : VX_FieldSource(elmcur_source), domain(domain), entries(std::move(entries)), r(r) {
    ID = id;
    circuit = std::make_unique<circuit_parm>();
  }
  void AssembleLoadVector(VX_MeshPotentials* own, double& resistance) override {
    BLOCKED_ARRAY_LIST* pool = create_blocked_array_list(static_cast<int>(sizeof(SORTED_INT_NODE)));
    SORTED_INT_LIST list = {pool, nullptr};
    std::vector<int> listed;
    if (process_rank == domain) {
      for (const auto& e : entries) listed.push_back(e.first);
    }
    sorted_int_list_merge(&list, listed.data(), static_cast<int>(listed.size()));
    vectorProfile = std::make_unique<VX_DomainVectorProfile>(mpi_size());
    vectorProfile->SetOwnProfile(new VX_BlockVectorProfile(*own->VectorProfile(), list));
    free_blocked_array_list(&pool);
    loadVector = std::make_unique<VX_DomainVectors<double>>(vectorProfile.get());
    loadVector->Zero();
    if (process_rank == domain) {
      for (const auto& e : entries) loadVector->Own()->GetBlock(0)->At(e.first) = e.second;
    }
    resistance = r;
  }
  int domain;
  std::vector<std::pair<int, double>> entries;
  double r;
};

// a + b t, recording the times it is evaluated at.
class LinearFunction : public VX_TimeFunction {
 public:
  LinearFunction(double a, double b) : a(a), b(b) {}
  double Value(double t, int) const override {
    times.push_back(t);
    return a + b * t;
  }
  double Derivative(double) const override { return b; }
  double a, b;
  mutable std::vector<double> times;
};

struct Function {
  std::unique_ptr<TIME_EVOLUTION> entry = std::make_unique<TIME_EVOLUTION>();
  LinearFunction* function = nullptr;
};

// A time function a + b t whose AC phasor is (amplitude, phase).
Function linear(double a, double b, double amplitude = 0.0, double phase = 0.0) {
  Function f;
  auto function = std::make_unique<LinearFunction>(a, b);
  f.function = function.get();
  f.entry->function = std::move(function);
  f.entry->OPTION = 2;
  f.entry->phasor = {amplitude, 100.0, phase};
  return f;
}

// S1 (ID 1) lies in the last domain, S2 (ID 2) in domain 0: one process holds both.
constexpr double s1_load[2] = {2.0, -1.0};  // at field unknowns 0 and 3
constexpr double s2_load = 3.0;             // at field unknown 1

// Supplies 1 and 2 voltage driven, 3 current driven. Series 1 (S1) carries I1 - I2 +
// 0.5 I3, series 2 (S2) I2 + I3: supply 2's series lie in both end domains.
const char* const mixed_circuit =
    "CIRCUIT\n2 3 0 0 1 0\n1 2\n0.3\n0.1 0.2\n0.5 0.25\n1 -1 0.5\n0 1 1\n"
    "1 1 0 0.0\n2 1 0 0.0\n3 0 0 0.0\nEND\n";

// The run's pieces over one domain per process: the field's mesh-set potentials, the
// sources and the circuit, merged by the global potentials, and vectors over them.
class CircuitUnknowns : public vxtest::CardFileTest {
 protected:
  static void SetUpTestSuite() {
    process_rank = mpi_rank();
    process_count = mpi_size();
  }
  void SetUp() override {
    CardFileTest::SetUp();
    system_blocks = std::make_unique<SystemBlocks>();
    output = std::make_unique<VX_TextFile>("output");
    output->Open("w");
    ffile_print_out = output.get();
  }
  void TearDown() override {
    global.reset();
    sources.reset();
    meshSet.reset();
    ffile_print_out = nullptr;
    output.reset();
    system_blocks.reset();
    CardFileTest::TearDown();
  }

  // Reads the circuit cards after sources S1 and S2, then builds the system as an AC or
  // transient run does.
  void Build(const std::string& circuitCards) {
    sources = std::make_unique<VX_FieldSources>();
    sources->Add(std::make_unique<DomainSource>(
        1, last_domain(), std::vector<std::pair<int, double>>{{0, s1_load[0]}, {3, s1_load[1]}},
        1.0));
    sources->Add(std::make_unique<DomainSource>(
        2, 0, std::vector<std::pair<int, double>>{{1, s2_load}}, 2.0));
    SourceAnalysis read;
    read.staticAnalysis = true;  // reads voltage-driven supplies without the input stop
    read.release = 9.0;
    read.sourceScaling = &scaling;
    sources->Read(Open("SOURCE\n" + circuitCards + "END\n"), read);
    meshSet = std::make_unique<VX_MeshSet>(mpi_size());
    struct Sources : VX_SystemSources {
      VX_FieldSources* sources;
      void MakeLoadVectors(VX_MeshSetPotentials* p) override {
        sources->MakeLoadVectors(p->meshSet, p->OwnMeshPotentials(), SourceAnalysis{});
      }
      std::unique_ptr<VX_SystemPotentials> Potentials() override {
        return field_source_unknowns(sources);
      }
      void PrintInterfacePotentials(VX_TextFile*) override {}
    } system;
    system.sources = sources.get();
    global = std::make_unique<VX_GlobalPotentials>(meshSet.get(), &system, &make_field, 0);
    if (global->vectorPutGetProfiles) {
      putGets = std::make_unique<VX_PutGets<double>>(*global->vectorPutGetProfiles);
      complexPutGets = std::make_unique<VX_PutGets<Complex>>(*global->vectorPutGetProfiles);
    }
  }

  VX_Circuit& Circuit() { return *sources->circuit; }
  VX_CircuitMeshPotentials* Unknowns() { return Circuit().potentials->Own(); }
  int FieldBlocks() const { return mpi_size() > 1 ? 2 : 1; }

  template <class T>
  std::unique_ptr<VX_DomainVectors<T>> Vector(VX_PutGets<T>* lists) {
    VX_VectorPutGetProfiles* profiles = global->vectorPutGetProfiles.get();
    auto v = std::make_unique<VX_DomainVectors<T>>(global->domainVectorProfile.get(), lists,
                                                   profiles ? profiles->Dependences() : nullptr);
    v->Zero();
    return v;
  }
  std::unique_ptr<VX_DomainVectors<double>> Real() { return Vector<double>(putGets.get()); }
  std::unique_ptr<VX_DomainVectors<Complex>> Cplx() {
    return Vector<Complex>(complexPutGets.get());
  }

  // The circuit block of the own domain's part of v (null without one).
  template <class T>
  VX_Vector<T>* CircuitBlock(VX_DomainVectors<T>& v) {
    VX_CircuitMeshPotentials* u = Unknowns();
    if (!u || u->numVariables == 0) return nullptr;
    return v.Own()->GetBlock(u->blockNumber);
  }
  // Sets the field values f(i) and, where this domain holds supply j's unknown, the
  // value current(j).
  template <class T, class F, class I>
  void Fill(VX_DomainVectors<T>& v, F f, I current) {
    for (int i = 0; i < field_unknowns; ++i) v.Own()->GetBlock(0)->At(i) = f(i);
    if (VX_Vector<T>* c = CircuitBlock(v)) {
      for (int j = 0; j < Circuit().NO_POWER_SUPPLIES; ++j) {
        const int p = Unknowns()->SupplyPosition(j);
        if (p >= 0) c->At(p) = current(j);
      }
    }
    v.SetAccumulated(true);
  }
  // sum over the field blocks of a . b, over all processes.
  template <class T>
  T FieldDot(const VX_DomainVectors<T>& a, const VX_DomainVectors<T>& b) {
    T local = T(0);
    for (int k = 0; k < FieldBlocks(); ++k)
      local += a.Own()->GetBlock(k)->Dot(*b.Own()->GetBlock(k));
    return global_sum(local);
  }
  // b_j . v, over all processes.
  double Flux(int j, const VX_DomainVectors<double>& v) {
    return global_sum(Circuit().SupplyFlux(j, v));
  }
  // The supplies' load vectors applied to v: (b_j . v) for every supply.
  std::vector<double> Fluxes(const VX_DomainVectors<double>& v) {
    std::vector<double> f;
    for (int j = 0; j < Circuit().NO_POWER_SUPPLIES; ++j) f.push_back(Flux(j, v));
    return f;
  }

  std::unique_ptr<VX_TextFile> output;
  // The source scaling the CIRCUIT card writes.
  VX_SourceScaling scaling;
  std::unique_ptr<VX_FieldSources> sources;
  std::unique_ptr<VX_MeshSet> meshSet;
  std::unique_ptr<VX_GlobalPotentials> global;
  std::unique_ptr<VX_PutGets<double>> putGets;
  std::unique_ptr<VX_PutGets<Complex>> complexPutGets;
};

// The own lists of the run's vector put/get profile of block `block` towards domain d
// (positions in the block), or none.
std::vector<int> list_towards(const VX_GlobalPotentials& global, int block, int d) {
  std::vector<int> positions;
  const VX_VectorPutGetProfiles* lists = global.vectorPutGetProfiles.get();
  for (int k = 0; lists && k < lists->Count(); ++k) {
    const VX_BlockPutGetProfile* profile = (*lists)[k];
    if (!profile || profile->RowBlockNo() != block) continue;
    const auto& lists = profile->GetLists(process_rank);
    for (int l = 0; l < lists.Count(); ++l) {
      if (!lists[l] || lists[l]->toDomain != d) continue;
      for (int i = 0; i < lists[l]->Count(); ++i) positions.push_back((*lists[l])[i].index);
    }
  }
  return positions;
}

std::vector<std::vector<int>> rows_of(const VX_MatrixProfile& p) {
  std::vector<std::vector<int>> rows;
  const unsigned long long* heads = p.RowHeadData();
  const unsigned int* cols = p.ColumnData();
  for (int r = 0; r < p.GetDimension(); ++r) {
    rows.emplace_back();
    for (unsigned long long k = heads[r]; k < heads[r + 1]; ++k) {
      rows.back().push_back(static_cast<int>(cols[k]));
    }
  }
  return rows;
}

using Rows = std::vector<std::vector<int>>;

TEST_F(CircuitUnknowns, EveryVoltageDrivenCurrentLivesInDomainZeroAndWhereItsSeriesLie) {
  // Supplies 1 and 2 feed series 1 with C = (1, -1); supply 3 (current driven) feeds
  // series 2.
  Build(
      "CIRCUIT\n2 3 0 2 1 0\n1 2\n0.5 0.25\n1 -1 0\n0 0 1\n1 1 0 0.0\n2 1 0 0.0\n"
      "3 0 0 0.0\nEND\n");
  const VX_CircuitPotentials& potentials = *Circuit().potentials;
  VX_CircuitMeshPotentials* own = Unknowns();
  ASSERT_NE(own, nullptr);
  const int r = process_rank;
  const bool holds = r == 0 || r == last_domain();
  EXPECT_EQ(own->numVariables, holds ? 2 : 0);
  EXPECT_EQ(own->SupplyPosition(0), holds ? 0 : -1);
  EXPECT_EQ(own->SupplyPosition(1), holds ? 1 : -1);
  EXPECT_EQ(own->SupplyPosition(2), -1);
  const int fieldSourceBlock = FieldBlocks();
  if (!holds) {
    // No unknowns: no block, the block number given back, nothing listed.
    EXPECT_EQ(potentials.domainVectorProfile->OwnProfile(), nullptr);
    EXPECT_EQ(system_blocks->fieldSources, -1);
    EXPECT_EQ(system_blocks->next, fieldSourceBlock);
    EXPECT_EQ(global->domainVectorProfile->OwnProfile()->NumBlocks(), fieldSourceBlock);
    for (int d = 0; d < mpi_size(); ++d) {
      EXPECT_TRUE(list_towards(*global, fieldSourceBlock, d).empty());
    }
    return;
  }
  EXPECT_EQ(system_blocks->fieldSources, fieldSourceBlock);
  EXPECT_EQ(own->blockNumber, fieldSourceBlock);
  const VX_BlockVectorProfile& layout = *global->domainVectorProfile->OwnProfile();
  ASSERT_EQ(layout.NumBlocks(), fieldSourceBlock + 1);
  EXPECT_EQ(layout.BlockSize(fieldSourceBlock), 2);

  // The two end domains pair their copies; domain 0 owns them.
  const int other = r == 0 ? last_domain() : 0;
  if (mpi_size() == 1) {
    EXPECT_FALSE(global->vectorPutGetProfiles);
  } else {
    EXPECT_EQ(list_towards(*global, fieldSourceBlock, other), (std::vector<int>{0, 1}));
    for (int d = 1; d < last_domain(); ++d) {
      EXPECT_TRUE(list_towards(*global, fieldSourceBlock, d).empty());
    }
    const VX_VariableDependence* flags = (*global->vectorPutGetProfiles->Dependences())[1];
    ASSERT_EQ(flags->Block(), fieldSourceBlock);
    const VX_DomainIndex* owned = flags->GetDomainIndex(r);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(std::vector<int>(owned->flags, owned->flags + owned->count),
              (std::vector<int>(2, r == 0 ? 1 : 0)));
  }

  // R_ps(2, 1) = -R(1, 1) couples the two unknowns; supply 1's row lists the field
  // unknowns of series 1 in the domain that holds them.
  const VX_BlockSymmetricMatrixProfile& rows = *global->domainMatrixProfile->OwnProfile();
  ASSERT_EQ(rows.NumBlocks(), fieldSourceBlock + 1);
  const VX_MatrixProfile* circuitBlock = const_cast<VX_BlockSymmetricMatrixProfile&>(rows).GetBlock(
      fieldSourceBlock, fieldSourceBlock);
  ASSERT_NE(circuitBlock, nullptr);
  EXPECT_EQ(rows_of(*circuitBlock), (Rows{{0}, {0, 1}}));
  const VX_MatrixProfile* coupling =
      const_cast<VX_BlockSymmetricMatrixProfile&>(rows).GetBlock(fieldSourceBlock, 0);
  ASSERT_NE(coupling, nullptr);
  const Rows s1 = r == last_domain() ? Rows{{0, 3}, {0, 3}} : Rows{{}, {}};
  EXPECT_EQ(rows_of(*coupling), s1);

  if (r != 0) return;
  // Series 1 is I1 - I2; series 2 has no unknown (its supply is current driven).
  EXPECT_EQ(sources->Source(0)->circuit->potentialIndex, 2);
  EXPECT_EQ(sources->Source(1)->circuit->potentialIndex, -1);
  own->Print(output.get());
  std::fflush(output->Stream());
  const std::string text = dir.Read("output");
  const std::string stars =
      "****************************************************************************\n";
  EXPECT_NE(
      text.find(stars +
                "*                             Circuit potentials  (   0)                   *\n" +
                stars +
                " Power supply 1  (voltage driven):       0    1.0 \n"
                " Power supply 2  (voltage driven):       1    1.0 \n"
                " Power supply 3  (current driven)\n"
                " FieldSourceIndex = 2\n"
                " potential index 2\n"
                " Field source 1:       0    1.0:       1   -1.0 \n"
                " potential index -1\n"),
      std::string::npos)
      << text;
}

// Two voltage-driven supplies on their own series with nothing coupling them: no
// off-diagonal entry in the circuit block.
TEST_F(CircuitUnknowns, UncoupledSuppliesHaveNoOffDiagonalEntry) {
  Build("CIRCUIT\n2 2 0 2 2 1\n1 2\n1 1 0 0.0\n2 1 0 0.0\nEND\n");
  EXPECT_EQ((*Circuit().supplyResistance)(1, 0), 0.0);
  if (process_rank != 0) return;
  const int block = FieldBlocks();
  auto& rows = *global->domainMatrixProfile->OwnProfile();
  ASSERT_NE(rows.GetBlock(block, block), nullptr);
  EXPECT_EQ(rows_of(*rows.GetBlock(block, block)), (Rows{{0}, {1}}));
}

// Seventy supplies on series 1: the position arrays are longer than a small eager
// limit, and the exchange completes whatever the order of the messages.
TEST_F(CircuitUnknowns, ManySuppliesAreExchangedCompletely) {
  constexpr int n = 70;
  std::string cards = "CIRCUIT\n1 70 0 2 2 0\n1\n";
  for (int j = 0; j < n; ++j) cards += "1 ";
  cards += "\n";
  for (int j = 0; j < n; ++j) cards += std::to_string(j + 1) + " 1 0 0.0\n";
  // Source 2 must still be read as a source; it is simply in no series.
  Build(cards + "END\n");
  const int r = process_rank;
  const bool holds = r == 0 || r == last_domain();
  EXPECT_EQ(Unknowns()->numVariables, holds ? n : 0);
  if (mpi_size() == 1 || !holds) return;
  std::vector<int> all;
  for (int j = 0; j < n; ++j) all.push_back(j);
  EXPECT_EQ(list_towards(*global, FieldBlocks(), r == 0 ? last_domain() : 0), all);
}

// The transient circuit rows against the loop equation of each voltage-driven supply,
// b_k . (A1 - A0) + sum_j L_kj (I1_j - I0_j) + dt sum_j R_kj (tn I1_j + (1 - tn) I0_j)
// - dt (tn V1_k + (1 - tn) V0_k): with the left-hand circuit entries of the step matrix,
// -theta b_k . A1 - theta sum over voltage-driven l of (L_kl + tn dt R_kl) I1_l, the
// accumulated row must leave -theta times that residual. The field rows carry
// (1 - theta) sum_j I0_j b_j + theta sum over current-driven j of I1_j b_j.
TEST_F(CircuitUnknowns, TransientRowsCompleteTheLoopEquations) {
  Build(mixed_circuit);
  VX_Circuit& c = Circuit();
  Function v1 = linear(2.0, -3.0), v2 = linear(-1.0, 5.0), i3 = linear(0.7, 4.0);
  c.supplies[0]->timeEvolution = v1.entry.get();
  c.supplies[1]->timeEvolution = v2.entry.get();
  c.supplies[2]->timeEvolution = i3.entry.get();
  const double t = 0.4, dt = 0.05, t0 = t - dt;
  const double I0[3] = {0.3, -1.2, i3.function->a + i3.function->b * t0};
  const double I1[3] = {-0.8, 0.45, i3.function->a + i3.function->b * t};
  const double V0[2] = {2.0 - 3.0 * t0, -1.0 + 5.0 * t0};
  const double V1[2] = {2.0 - 3.0 * t, -1.0 + 5.0 * t};
  auto previous = Real(), next = Real();
  Fill(
      *previous, [](int i) { return 0.1 * (i + 1) + 0.01 * process_rank; },
      [&](int j) { return I0[j]; });
  Fill(
      *next, [](int i) { return std::sin(i + 1.0 + process_rank); }, [&](int j) { return I1[j]; });
  const std::vector<double> a0 = Fluxes(*previous), a1 = Fluxes(*next);
  const VX_DenseSymmetricMatrix<double>& L = *c.supplyInductance;
  const VX_DenseSymmetricMatrix<double>& R = *c.supplyResistance;

  struct Weights {
    double theta, network;
  };
  for (const Weights w : {Weights{2.0 / 3.0, 0.5}, Weights{1.0, 1.0}, Weights{0.5, 0.3}}) {
    SCOPED_TRACE(w.theta);
    auto rhs = Real();
    rhs->SetAccumulated(false);
    c.AddPreviousStepRHS(*rhs, *previous, t0, dt, w.theta, w.network, false);
    c.AddNewStepRHS(*rhs, t, dt, w.theta, w.network);
    rhs->Accumulate();
    if (VX_Vector<double>* rows = CircuitBlock(*rhs)) {
      for (int k = 0; k < 2; ++k) {
        double residual = a1[k] - a0[k] - dt * (w.network * V1[k] + (1.0 - w.network) * V0[k]);
        double left = -w.theta * a1[k];
        for (int j = 0; j < 3; ++j) {
          residual += L.Value(k, j) * (I1[j] - I0[j]) +
                      dt * R.Value(k, j) * (w.network * I1[j] + (1.0 - w.network) * I0[j]);
          if (j < 2) left -= w.theta * (L.Value(k, j) + w.network * dt * R.Value(k, j)) * I1[j];
        }
        const double right = rows->Get(Unknowns()->SupplyPosition(k));
        EXPECT_NEAR(left - right, -w.theta * residual, 1e-12 * (std::fabs(right) + 1.0)) << k;
      }
    }
    double field = 0.0;
    for (int j = 0; j < 3; ++j) {
      field += (1.0 - w.theta) * I0[j] * a1[j] + (j == 2 ? w.theta * I1[j] * a1[j] : 0.0);
    }
    EXPECT_NEAR(FieldDot(*rhs, *next), field, 1e-12 * (std::fabs(field) + 1.0));
  }
}

// The AC circuit rows against V_k = j w b_k . A + sum_j (j w L_kj + R_kj) I_j: with the
// left-hand entries -b_k . A - sum over voltage-driven l of (L_kl + c R_kl) I_l,
// c = 1 / (j w), the accumulated row leaves -c times the residual; the field rows
// carry the current-driven I_j b_j.
TEST_F(CircuitUnknowns, AcRowsCompleteTheLoopEquations) {
  Build(mixed_circuit);
  VX_Circuit& c = Circuit();
  const double omega = 2.0 * 3.141592653589793 * 50.0;
  Function v1 = linear(0, 0, 3.0, 0.4), v2 = linear(0, 0, 1.5, -2.0), i3 = linear(0, 0, 2.0, 1.1);
  c.supplies[0]->timeEvolution = v1.entry.get();
  c.supplies[1]->timeEvolution = v2.entry.get();
  c.supplies[2]->timeEvolution = i3.entry.get();
  const Complex V[2] = {std::polar(3.0, 0.4), std::polar(1.5, -2.0)};
  const Complex I[3] = {Complex(0.2, -0.7), Complex(-1.1, 0.3), std::polar(2.0, 1.1)};
  auto field = Real();
  Fill(
      *field, [](int i) { return std::cos(2.0 * i + process_rank); }, [](int) { return 0.0; });
  const std::vector<double> a = Fluxes(*field);
  auto rhs = Cplx();
  c.AddAC_RHS(*rhs, omega);
  rhs->Accumulate();
  EXPECT_EQ(c.supplies[2]->current, I[2]);
  EXPECT_EQ(c.supplies[0]->current, Complex(0.0));
  const Complex jw(0.0, omega), cc = 1.0 / jw;
  if (VX_Vector<Complex>* rows = CircuitBlock(*rhs)) {
    for (int k = 0; k < 2; ++k) {
      Complex residual = jw * a[k] - V[k];
      Complex left = -a[k];
      for (int j = 0; j < 3; ++j) {
        const double l = c.supplyInductance->Value(k, j), r = c.supplyResistance->Value(k, j);
        residual += (jw * l + r) * I[j];
        if (j < 2) left -= (l + cc * r) * I[j];
      }
      const Complex right = rows->Get(Unknowns()->SupplyPosition(k));
      EXPECT_LT(std::abs(left - right + cc * residual), 1e-12 * (std::abs(right) + 1.0)) << k;
    }
  }
  auto complexField = Cplx();
  Fill(
      *complexField, [](int i) { return Complex(std::cos(2.0 * i + process_rank), 0.0); },
      [](int) { return Complex(0.0); });
  const Complex fieldRows = FieldDot(*rhs, *complexField);
  EXPECT_LT(std::abs(fieldRows - I[2] * a[2]), 1e-12 * std::abs(I[2] * a[2]));
}

// The circuit entries of the step matrices times (A, I): in the row of voltage-driven
// supply k the left side of its loop equation, -theta b_k . A - theta sum over the
// voltage-driven l of (L_kl + tn dt R_kl) I_l in a transient step and -b_k . A - sum
// (L_kl + R_kl / (j w)) I_l in AC; in the field rows -theta sum_k I_k b_k (AC: -sum_k
// I_k b_k). The current-driven supply 3 adds nothing, and each term counts once
// however the series are split over the domains.
TEST_F(CircuitUnknowns, StepMatrixRowsHoldTheLeftSidesOfTheLoopEquations) {
  Build(mixed_circuit);
  VX_Circuit& c = Circuit();
  const double theta = 2.0 / 3.0, network = 0.3, dt = 0.02, omega = 314.0;
  const double I[3] = {0.6, -1.7, 5.0};  // supply 3's value must not enter
  const VX_DenseSymmetricMatrix<double>& L = *c.supplyInductance;
  const VX_DenseSymmetricMatrix<double>& R = *c.supplyResistance;

  VX_DomainSymmetricMatrices<double> T(global->domainMatrixProfile.get());
  c.AddStepMatrixTerms(T.GetDomainMatrix(process_rank), -theta, -theta * network * dt, -theta);
  auto x = Real(), y = Real();
  Fill(
      *x, [](int i) { return std::sin(1.0 + i + 3.0 * process_rank); },
      [&](int j) { return I[j]; });
  T.Multiply(*x, *y, false, 1.0);
  y->Accumulate();
  const std::vector<double> a = Fluxes(*x);
  if (VX_Vector<double>* rows = CircuitBlock(*y)) {
    for (int k = 0; k < 2; ++k) {
      double left = -theta * a[k];
      for (int l = 0; l < 2; ++l)
        left -= theta * (L.Value(k, l) + network * dt * R.Value(k, l)) * I[l];
      EXPECT_NEAR(rows->Get(Unknowns()->SupplyPosition(k)), left, 1e-12 * (std::fabs(left) + 1.0));
    }
  }
  const double field = -theta * (I[0] * a[0] + I[1] * a[1]);
  EXPECT_NEAR(FieldDot(*y, *x), field, 1e-12 * (std::fabs(field) + 1.0));

  VX_DomainSymmetricMatrices<Complex> K(global->domainMatrixProfile.get());
  const Complex cc = 1.0 / Complex(0.0, omega);
  c.AddStepMatrixTerms(K.GetDomainMatrix(process_rank), Complex(-1.0), -cc, Complex(-1.0));
  auto xc = Cplx(), yc = Cplx();
  Fill(
      *xc, [](int i) { return Complex(std::sin(1.0 + i + 3.0 * process_rank), 0.0); },
      [&](int j) { return Complex(I[j], 0.5 * I[j]); });
  K.Multiply(*xc, *yc, false, 1.0);
  yc->Accumulate();
  if (VX_Vector<Complex>* rows = CircuitBlock(*yc)) {
    for (int k = 0; k < 2; ++k) {
      Complex left = -a[k];
      for (int l = 0; l < 2; ++l)
        left -= (L.Value(k, l) + cc * R.Value(k, l)) * Complex(I[l], 0.5 * I[l]);
      EXPECT_LT(std::abs(rows->Get(Unknowns()->SupplyPosition(k)) - left),
                1e-12 * (std::abs(left) + 1.0));
    }
  }
}

// The right-hand sides of single terms, summed over the domains.
TEST_F(CircuitUnknowns, RightHandSideTerms) {
  Build(mixed_circuit);
  VX_Circuit& c = Circuit();
  const double dt = 0.1, t = 1.0;
  Function v1 = linear(4.0, 0.0), v2 = linear(0.0, 0.0), i3 = linear(5.0, 10.0);
  c.supplies[0]->timeEvolution = v1.entry.get();
  c.supplies[1]->timeEvolution = v2.entry.get();
  c.supplies[2]->timeEvolution = i3.entry.get();
  // A source in the circuit with a function of its own: the per-source loops skip it.
  Function own = linear(100.0, 0.0, 100.0, 0.0);
  sources->Source(0)->timeEvolution = own.entry.get();
  sources->Source(0)->TIME_ID = 9;
  auto zero = Real();
  zero->SetAccumulated(true);
  auto unit = Real();
  Fill(
      *unit, [](int) { return 1.0; }, [](int) { return 0.0; });
  const double b3 = Flux(2, *unit);

  // theta 1: the field rows take I3(t) b_3 only, although I3(t - dt) is not 0.
  auto rhs = Real();
  calculate_load_vector_transient(*sources, t - dt, t, dt, TransientWeights{1.0, 1.0}, *zero, *rhs);
  rhs->Accumulate();
  EXPECT_NEAR(FieldDot(*rhs, *unit), 15.0 * b3, 1e-12);

  // theta 2/3, network 0.5, constant V1 = 4 and no current: the row of supply 1 gets
  // -(2/3)(0.5) dt V from each level. Supply 2's row keeps the lumped terms of I3.
  i3.function->a = i3.function->b = 0.0;
  auto constant = Real();
  calculate_load_vector_transient(*sources, t - dt, t, dt, TransientWeights{2.0 / 3.0, 0.5}, *zero,
                                  *constant);
  constant->Accumulate();
  if (VX_Vector<double>* rows = CircuitBlock(*constant)) {
    EXPECT_NEAR(rows->Get(Unknowns()->SupplyPosition(0)), -2.0 / 3.0 * dt * 4.0, 1e-14);
    EXPECT_EQ(rows->Get(Unknowns()->SupplyPosition(1)), 0.0);
  }
  EXPECT_EQ(FieldDot(*constant, *unit), 0.0);

  // AC, every supply's phasor 0: the circuit member's own phasor is not used either.
  auto ac = Cplx();
  calculate_load_vector_ac(*sources, 100.0, *ac);
  ac->Accumulate();
  auto complexUnit = Cplx();
  Fill(
      *complexUnit, [](int) { return Complex(1.0); }, [](int) { return Complex(0.0); });
  EXPECT_EQ(FieldDot(*ac, *complexUnit), Complex(0.0));
  EXPECT_TRUE(own.function->times.empty());
}

// Currents taken back from a solution: voltage-driven ones from domain 0's circuit
// block (another domain's copy may differ), current-driven ones from their functions;
// the flux linkage of a series is b_s . A over all domains, alike on every process.
TEST_F(CircuitUnknowns, CurrentsComeFromDomainZeroAndFluxLinkagesFromAllDomains) {
  Build(
      "CIRCUIT\n2 3 0 2 1 0\n1 2\n0.5 0.25\n1 -1 0.5\n0 1 1\n1 1 0 0.0\n2 1 0 0.0\n"
      "3 0 0 0.0\nEND\n");
  VX_Circuit& c = Circuit();
  Function v = linear(1.0, 0.0), i3 = linear(0.5, 2.0);
  c.supplies[0]->timeEvolution = v.entry.get();
  c.supplies[1]->timeEvolution = v.entry.get();
  c.supplies[2]->timeEvolution = i3.entry.get();
  const double stale = process_rank == 0 ? 0.0 : 100.0;
  auto x = Real(), dx = Real();
  Fill(
      *x, [](int i) { return 0.1 * (i + 1); }, [&](int j) { return 1.0 + j + stale; });
  Fill(
      *dx, [](int) { return 0.0; }, [&](int j) { return -4.0 * (j + 1) + stale; });
  const double t = 0.5;
  c.SetCurrents(t, *sources, x.get(), dx.get(), false, nullptr);

  const double I[3] = {1.0, 2.0, 0.5 + 2.0 * t};
  const double dI[3] = {-4.0, -8.0, 2.0};
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(c.supplies[static_cast<size_t>(j)]->current, Complex(I[j]));
    EXPECT_EQ(c.supplies[static_cast<size_t>(j)]->currentDerivative, dI[j]);
  }
  const circuit_parm& s1 = *sources->Source(0)->circuit;
  const circuit_parm& s2 = *sources->Source(1)->circuit;
  EXPECT_DOUBLE_EQ(s1.current, I[0] - I[1] + 0.5 * I[2]);
  EXPECT_DOUBLE_EQ(s2.current, I[1] + I[2]);
  // b_s1 . A = 2 (0.1) - 1 (0.4) and b_s2 . A = 3 (0.2) on any number of domains.
  EXPECT_NEAR(s1.fluxLinkage, -0.2, 1e-12);
  EXPECT_NEAR(s2.fluxLinkage, 0.6, 1e-12);
  const std::vector<double> all = mpi_allgather_doubles({s1.fluxLinkage, s2.fluxLinkage});
  for (size_t k = 0; k < all.size(); ++k) EXPECT_EQ(all[k], all[k % 2]);
}

}  // namespace
