#include "source/core/VX_FieldSources.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_PoissonSolver.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_MeshSet.h"
#include "prop/VX_PropertiesSet.h"
#include "source/core/VX_SourceReaders.h"
#include "source/core/VX_TimeEvolutions.h"

namespace {

// Writes a trace line to "check" and flushes it, so the trace survives a crash.
void trace(const char* text) {
  if (!check_stream) return;
  std::fputs(text, check_stream);
  std::fflush(check_stream);
}

const char* const load_vector_incorrect =
    "**** File load_vector is incorrect. Job is stopped.. *******\n";

[[noreturn]] void refuse_load_vector_file() { stop_run(1, StopLog::errors, load_vector_incorrect); }

template <class Matrix>
void make_zero_matrix(std::unique_ptr<Matrix>& matrix, int n) {
  matrix = std::make_unique<Matrix>(n);
  matrix->Zero();
}

}  // namespace

void write_matrix_block(VX_BinaryFile* file, const VX_DenseMatrix<double>* matrix) {
  if (matrix) {
    matrix->Write(*file);
  } else {
    file->WriteInt(0);
  }
}

void read_matrix_block(VX_BinaryFile* file, VX_DenseMatrix<double>& matrix) {
  if (file->BytesLeft() < 4) refuse_load_vector_file();
  const int32_t count = file->ReadInt();
  if (count < 0 || static_cast<uint64_t>(count) != matrix.GetSize() ||
      file->BytesLeft() < static_cast<int64_t>(count) * 8) {
    refuse_load_vector_file();
  }
  file->ReadDoubles(count, matrix.GetData());
}

VX_FieldSources::VX_FieldSources() = default;

VX_FieldSources::VX_FieldSources(const VX_RegularizationFacets& facets)
    : regularizationFacets(&facets) {}

VX_FieldSources::~VX_FieldSources() {
  if (magnetizationInstalled) source_readers().installMagnetization(nullptr);
  sourcePotentials.reset();
  network.reset();
  circuit.reset();
  inductance.reset();
  resistance.reset();
  sources.clear();
  // The coil mesh lives as long as the run's meshed coils.
  if (coilsPresent) source_readers().releaseCoilMesh();
}

VX_FieldSource* VX_FieldSources::Add(std::unique_ptr<VX_FieldSource> source) {
  if (!source) source = std::make_unique<VX_FieldSource>();
  source->index = Count();
  sources.push_back(std::move(source));
  return sources.back().get();
}

namespace {

// The keyword card of a source as read: its card number, line, keyword and place.
struct SourceCard {
  int card = 0;
  int line = 0;
  std::string keyword;
  std::string place;
};

// Stops the job when source `index` has the SERIES_NO of an earlier source, naming its
// keyword card and the earlier source's.
void refuse_series_clash(const VX_FieldSources& sources, int index,
                         const std::vector<SourceCard>& cards, const std::string& fileName) {
  const int id = sources.Source(index)->ID;
  for (int i = 0; i < index; ++i) {
    if (sources.Source(i)->ID != id) continue;
    const SourceCard& earlier = cards[static_cast<size_t>(i)];
    const SourceCard& own = cards[static_cast<size_t>(index)];
    const std::string reason =
        "SERIES_NO " + std::to_string(id) +
        ": allowed a number that no other source has (circuits and the Sources table name a "
        "source by it); the " +
        earlier.keyword + " of line " + std::to_string(earlier.line) + " has it";
    stop_run(1, StopLog::errors_and_check, card_error_text(own.card, fileName, reason, own.place));
  }
}

}  // namespace

void VX_FieldSources::Read(VX_TextFile* input, const SourceAnalysis& settings) {
  readSettings = settings;
  char word[sizeof CARD_INPUT.line];
  // Lines before the SOURCE card are skipped; the first of them is named when the input
  // ends without one, as a misspelt keyword leaves it.
  int skippedCard = 0;
  std::string skippedPlace;
  std::string skippedWord;
  for (;;) {
    if (skippedCard > 0 && !has_data_line(input->Stream())) {
      stop_runf(1, StopLog::errors_and_check,
                "input is insufficient.\n no SOURCE card in file %s: card No.%d, where the "
                "SOURCE block was looked for, begins with %s\n %s\n the keyword expected "
                "there is SOURCE, and no later line holds it\n",
                input->Name().c_str(), skippedCard, skippedWord.c_str(), skippedPlace.c_str());
    }
    read_card(input, "*SOURCE *\n");
    word[0] = '\0';
    std::sscanf(CARD_INPUT.line, "%511s", word);
    if (keyword_equal(word, "SOURCE")) {
      card_keyword_taken(input, "SOURCE");
      break;
    }
    card_line_skipped(input);
    if (skippedCard == 0) {
      skippedCard = input->cardCount;
      skippedPlace = card_place(input);
      skippedWord = word[0] ? word : "an empty line";
    }
  }
  // The keyword line of a source card carries this title until its reader gives the
  // card's own.
  static const char* const keywordTitle = "* source card or END of SOURCE *\n";
  // The last source card whose block closed with an END line (COIL, CIRCUIT, ...): a
  // block whose own END is missing takes the SOURCE block's END as its own, and the next
  // line of the input is then read as a source card.
  std::string closedBlock;
  // The keyword card of every source read, by source index: its card number and place,
  // for a clash of SERIES_NO found once a later card has been read.
  std::vector<SourceCard> sourceCards;
  for (;;) {
    if (!read_card_line(CARD_INPUT.line, card_line_length, input->Stream(), input)) {
      input_insufficient(input, keywordTitle);
    }
    ++input->cardCount;
    name_card(input, keywordTitle, nullptr);
    word[0] = '\0';
    std::sscanf(CARD_INPUT.line, "%511s", word);
    if (keyword_equal(word, "END")) {
      card_keyword_taken(input, "END");
      break;
    }
    const SourceCardReader* reader = source_readers().FindCard(word);
    if (!reader) {
      std::string expected;
      for (size_t i = 0; i < source_readers().cardCount; ++i) {
        expected += std::string(source_readers().cards[i].keyword) + ", ";
      }
      const bool number = std::strchr("0123456789+-.", word[0]) != nullptr && word[0] != '\0';
      card_error(input, std::string("no source kind is named ") +
                            (word[0] ? word : "(empty line)") +
                            ": a line of the SOURCE block begins with a source keyword (" +
                            expected + "ignoring case) or with END, which ends the block" +
                            (number && !closedBlock.empty() ? closedBlock : ""));
    }
    const int keywordLine = card_line_number(input);
    const std::string keyword = reader->keyword;
    const int keywordCard = input->cardCount;
    std::string keywordText = CARD_INPUT.line;
    while (!keywordText.empty() && (keywordText.back() == '\n' || keywordText.back() == '\r'))
      keywordText.pop_back();
    const std::string keywordPlace = "Line " + std::to_string(keywordLine) + " of file " +
                                     input->Name() + ", card " + keyword + ": " + keywordText;
    const int before = Count();
    reader->read(*this, input);
    for (int i = before; i < Count(); ++i) {
      sourceCards.push_back({keywordCard, keywordLine, keyword, keywordPlace});
      refuse_series_clash(*this, i, sourceCards, input->Name());
    }
    char last[sizeof CARD_INPUT.line] = "";
    std::sscanf(CARD_INPUT.line, "%511s", last);
    closedBlock.clear();
    if (keyword_equal(last, "END")) {
      closedBlock = ". The END of line " + std::to_string(card_line_number(input)) +
                    " closed the " + keyword + " block of line " + std::to_string(keywordLine) +
                    ", and the SOURCE block has no END of its own before this line: the END of "
                    "that " +
                    keyword + " block is missing (or the SOURCE block's END)";
    }
  }
  if (check_stream) {
    std::fputs("*END of SOURCE *\n", check_stream);
    std::fputs(CARD_INPUT.line, check_stream);
  }
  for (const auto& source : sources) {
    source->Initialize();
    if (settings.refine != 0) source->ApplyRefinement(settings.refine);
  }
  readSettings.coil = nullptr;
  readSettings.sourceScaling = nullptr;
  readSettings.potential = nullptr;
}

void VX_FieldSources::BindTimeEvolutions() {
  for (const auto& source : sources) {
    // Coils of a DISPLACEMENT 1 run follow the global motion and their own.
    if (readSettings.displacement) source_readers().bindMotion(*source);
    if (!source->TakesTimeFunction()) continue;
    source->timeEvolution = time_evolutions.Find(
        source->TIME_ID, "TIME_ID of source SERIES_NO " + std::to_string(source->ID));
    if (!source->timeEvolution && !source->inCircuit && check_stream) {
      std::fprintf(check_stream,
                   "**** Warning: field source SERIES_NO %d has no time function (TIME_ID 0): "
                   "it keeps amplitude 1. ****\n",
                   source->ID);
    }
  }
  if (circuit) circuit.Interface()->BindTimeEvolutions();
  if (network) network.Interface()->BindTimeEvolutions();
}

void VX_FieldSources::SetTime(double t) {
  // At the time of an AC phase every source carries its instantaneous amplitude, as the
  // field does.
  const double omega = readSettings.frequency->AngularFrequency();
  for (const auto& source : sources) {
    source->amplitude = source->inCircuit         ? 0.0
                        : SteadyAc(*source) ? std::cos(omega * t)
                                            : source->Amplitude(t);
  }
  // The right-hand side solves the network only without a circuit; so does the output.
  if (!network || circuit) return;
  network.Interface()->Solve(t, *this);
  network.Interface()->VisitFemCurrents([](VX_FieldSource& source, double current) {
    source.amplitude = current;
    if (source.circuit) source.circuit->current = current;
  });
}

bool VX_FieldSources::DriveJustAfter(double t, const std::vector<double>& runTimes) const {
  for (const auto& source : sources) {
    if (source->inCircuit) continue;
    // A source without a time function runs at the constant amplitude 1.
    if (!source->timeEvolution || !source->timeEvolution->function ||
        time_evolution_on_just_after(t, source->timeEvolution, runTimes))
      return true;
  }
  return circuit && circuit.Interface()->DrivesCurrentJustAfter(t, runTimes);
}

void VX_FieldSources::MakeSourceVectors() {
  if (sourcePotentials) sourcePotentials.Interface()->MakeSourceVectors();
}

void VX_FieldSources::UpdateSourceVectors() {
  if (sourcePotentials) sourcePotentials.Interface()->ZeroSourceVectors();
  for (const auto& source : sources) source->UpdateSourceVector();
}

bool VX_FieldSources::CurrentDensity(const VX_SolidRef& element, double xi, double eta, double zeta,
                                     double* J, double* loss) const {
  J[0] = J[1] = J[2] = 0.0;
  *loss = 0.0;
  for (const auto& source : sources) {
    if (!source->CurrentDensity(element, xi, eta, zeta, J, loss)) continue;
    const double a = source->amplitude;
    for (int k = 0; k < 3; ++k) J[k] *= a;
    *loss *= a * a;
    return true;
  }
  return false;
}

void VX_FieldSources::Print(FILE* file) const {
  std::fputs("***  Sources   *********************************************************\n", file);
  std::fputs("       ID No.      Amplitude(Current)    Voltage              Flux \n", file);
  const circuit_parm none;
  for (const auto& source : sources) {
    const circuit_parm& p = source->circuit ? *source->circuit : none;
    const int code = source->typeCode;
    // A coil driven by its time function has a flux linkage and voltage only where the
    // run forms them (SetCoilFluxLinkages).
    if ((code == coil_source && source->timeEvolution && !source->inCircuit &&
         !FormsFluxLinkage(*source)) ||
        code == magnet_source || code == epotsuf_source) {
      std::fprintf(file, "       %5d       %13.5e\n", source->ID, source->amplitude);
    } else if (code == sufcur_source) {
      std::fprintf(file, "       %5d       %13.5e      %13.5e\n", source->ID, p.current, p.voltage);
    } else {
      // A source that no circuit drives runs at its amplitude, which stands in the
      // current column; a meshed conductor's current is that amplitude times its section
      // current (SetCoilFluxLinkages).
      const double current =
          source->inCircuit || code == elmcur_source ? p.current : source->amplitude;
      std::fprintf(file, "       %5d       %13.5e      %13.5e      %13.5e\n", source->ID, current,
                   p.voltage, p.fluxLinkage);
    }
  }
  if (CoilFluxLinkages(readSettings)) PrintCoilInductances(file);
  if (circuit) circuit.Interface()->Print(file);
  std::fputs("\n\n", file);
}

void VX_FieldSources::PrintCoilInductances(FILE* file) const {
  std::fputs("***  COIL inductances in the solved field: Flux / Current  ***************\n", file);
  for (const auto& source : sources) {
    if (!FormsFluxLinkage(*source)) continue;
    const circuit_parm& p = *source->circuit;
    if (std::fabs(p.current) <= p.zeroCurrent) {
      std::fprintf(file, "       %5d       no current\n", source->ID);
    } else {
      std::fprintf(file, "       %5d       %13.5e (H)\n", source->ID, p.fluxLinkage / p.current);
    }
  }
}

void VX_FieldSources::MakeLoadVectors(VX_MeshSet* meshSet, VX_MeshPotentials* own,
                                      const SourceAnalysis& settings) {
  trace("VX_FieldSources::MakeLoadVectors()\n");
  if (coilsPresent) {
    source_readers().makeCoilPotentials(*this, meshSet, settings);
  }
  trace("new VX_A_SourcePotentialsSet()\n");
  const int n = Count();
  make_zero_matrix(resistance, n);
  for (const auto& source : sources) {
    source->SetMeshSet(meshSet);
    source->SolvePotentials();
    trace("field_source->SolvePotentials(sourcePotentials)\n");
    // The current regularisation of the regional sources follows the card, also when
    // the coils found no regularisation unknowns and switched theirs off.
    if (settings.regularization) source->MakeRegularization(settings);
    if (source->typeCode == coil_source) {
      sourcePotentials.Interface()->BindCoil(*source);
      // A moving coil outside a circuit gets its load vector at every step, at the
      // position of that step, and leaves its resistance.
      if (source->FollowsMotion(settings.displacement)) continue;
    }
    // The surface kinds and the wave-guide port have no load vector of this pass; their
    // resistance stays 0. The port keeps its port vector as its sparse load vector.
    if (!source->HasLoadVectorAssembly()) {
      source->MakeSparseLoadVector(own, settings,
                                   ffile_print_out ? ffile_print_out->Stream() : nullptr);
      continue;
    }
    double r = 0.0;
    source->AssembleLoadVector(own, r);
    trace("field_source->AssembleLoadVector(meshSetPotentials, resistance)\n");
    // Scaled through the own block vector: its sparse blocks scale by *=, which the
    // distributed vector's own Multiply does not reach.
    if (source->loadVector && source->loadVector->Own())
      *source->loadVector->Own() *= settings.regionFactor;
    source->slidingLoad.Scale(settings.regionFactor);
    (*resistance)(source->index, source->index) = r * settings.regionFactor;
  }
  trace("new VX_A_SourcePotentialsSet()\n");
  if (sourcePotentials && !settings.displacement)
    sourcePotentials.Interface()->ReleaseRegularizations();
  make_zero_matrix(inductance, n);
  // With CALC_IND 1 every coil, in a circuit or not, gets its J . A inductances and their
  // correction at the potential interfaces: the output steps form every coil's flux
  // linkage from them.
  const bool coilInductances = CoilFluxLinkages(settings);
  if (coilInductances) {
    sourcePotentials.Interface()->CalculateInductances(
        *this, settings.regionFactor, ffile_print_out ? ffile_print_out->Stream() : nullptr);
    for (const auto& source : sources) {
      if (source->typeCode != coil_source || FormsFluxLinkage(*source) || !check_stream) continue;
      std::fprintf(check_stream,
                   "*  COIL SERIES_NO %d gets no flux linkage in the Sources table: %s *\n",
                   source->ID,
                   source->inCircuit
                       ? "a NETWORK drives it, and the network forms none"
                       : "it moves with DISPLACEMENT 1 outside a circuit, and its load changes "
                         "at every step (a coil in a CIRCUIT gets one)");
    }
  } else if (coilsPresent && check_stream) {
    std::fputs(
        "*  CALC_IND 0: the coils' own J . A inductances are not computed, so the "
        "Sources table gives no flux linkage for a COIL outside a circuit, and that of "
        "a COIL in a circuit leaves out the coil's own field (CALC_IND 1 computes "
        "them). *\n",
        check_stream);
  }
  if ((coilInCircuit || coilInductances) && meshSet)
    MakeCoilLoadVectors(meshSet->meshSetPotentials);
  // AC and transient runs solve for the currents of the voltage-driven supplies.
  if (circuit) {
    circuit.Interface()->MakeLoadVectors(
        *this, settings.staticAnalysis || !meshSet ? nullptr : meshSet->meshSetPotentials);
  }
}

void VX_FieldSources::MakeMovingLoadVectors(double t, VX_MeshPotentials* own,
                                            const SourceAnalysis& settings) {
  for (const auto& source : sources) {
    if (!source->FollowsMotion(settings.displacement)) continue;
    // The step before is the old time level of a transient step.
    // The assembly lays the new vector out on a profile of its own; the old vector keeps
    // the one it was made on.
    source->previousLoadVector = std::move(source->loadVector);
    source->previousVectorProfile = std::move(source->vectorProfile);
    source->previousLoadTime = source->loadTime;
    double r = 0.0;
    source->AssembleLoadVector(own, r);
    if (source->loadVector && source->loadVector->Own())
      *source->loadVector->Own() *= settings.regionFactor;
    source->movingLoad = true;
    source->loadTime = t;
  }
}

void VX_FieldSources::WriteStepValues(VX_BinaryFile& file) const {
  for (const auto& source : sources) {
    if (source->FollowsMotion(true)) source->WriteStepValues(file);
  }
}

bool VX_FieldSources::ReadStepValues(VX_BinaryFile& file) {
  for (const auto& source : sources) {
    if (source->FollowsMotion(true) && !source->ReadStepValues(file)) return false;
  }
  return true;
}

void VX_FieldSources::AssignPotentials(VX_MeshPotentials* own) {
  int position = 0;
  for (const auto& source : sources) position = source->AssignPotential(position, own);
}

void VX_FieldSources::TieCutSurfaces(VX_Mesh& mesh, VX_MeshPotentials& potentials) {
  for (const auto& source : sources) source->TieCutSurface(mesh, potentials);
}

void VX_FieldSources::WritePotentialIndices(VX_BinaryFile& file,
                                            VX_MeshPotentials* const* domainPotentials,
                                            int numDomains) const {
  for (const auto& source : sources)
    source->WritePotentialIndex(file, domainPotentials, numDomains);
}

void VX_FieldSources::ReadPotentialIndices(VX_BinaryFile& file,
                                           VX_MeshPotentials* const* domainPotentials,
                                           int numDomains) {
  for (const auto& source : sources) {
    const int code = source->PotentialRecordCode();
    if (code == 0) continue;
    if (file.BytesLeft() < 8 || file.ReadInt() != code || file.ReadInt() != source->ID) {
      stop_runf(1, StopLog::errors_and_check,
                "**** File %s does not hold the potential index of field source SERIES_NO %d "
                "(record code %d) where this run expects it. Job stops. ****\n",
                file.Name().c_str(), source->ID, code);
    }
    source->ReadPotentialIndex(file, domainPotentials, numDomains);
  }
}

void VX_FieldSources::WriteLoadVectors(VX_BinaryFile* file, int unknowns,
                                       const SourceAnalysis& settings) const {
  file->WriteInt(unknowns);
  for (const auto& source : sources) {
    file->WriteInt(source->ID);
    file->WriteInt(source->sparseLoadVector ? 1 : 0);
    if (source->sparseLoadVector) write_sparse_vector(source->sparseLoadVector.get(), file);
  }
  if (settings.electric) {
    WriteChargeBlock(file);
    return;
  }
  VX_CHECK((resistance && inductance) || sources.empty());
  write_matrix_block(file, resistance.get());
  write_matrix_block(file, inductance.get());
  if (circuit) circuit.Interface()->WriteMatrices(file);
}

void VX_FieldSources::ReadLoadVectors(VX_BinaryFile* file, const SourceAnalysis& settings) {
  if (file->BytesLeft() < 4) refuse_load_vector_file();
  file->ReadInt();
  for (const auto& source : sources) {
    if (file->BytesLeft() < 8) refuse_load_vector_file();
    const int32_t id = file->ReadInt();
    const int32_t flag = file->ReadInt();
    if (id != source->ID || (flag != 0 && flag != 1)) refuse_load_vector_file();
    if (flag == 1) source->sparseLoadVector.reset(read_sparse_vector(file));
  }
  if (settings.electric) {
    ReadChargeBlock(file);
    return;
  }
  const int n = Count();
  if (!resistance) make_zero_matrix(resistance, n);
  if (!inductance) make_zero_matrix(inductance, n);
  read_matrix_block(file, *resistance);
  read_matrix_block(file, *inductance);
  if (circuit) circuit.Interface()->ReadMatrices(file);
}

void VX_FieldSources::WriteChargeBlock(VX_BinaryFile* file) const {
  const size_t size = static_cast<size_t>(chargeSurfaces) * static_cast<size_t>(chargeSurfaces);
  std::vector<double> block = chargeMatrix;
  block.resize(size, 0.0);
  for (const double value : block) file->WriteDouble(value);
}

void VX_FieldSources::ReadChargeBlock(VX_BinaryFile* file) {
  const size_t size = static_cast<size_t>(chargeSurfaces) * static_cast<size_t>(chargeSurfaces);
  if (file->BytesLeft() < static_cast<int64_t>(size) * 8) refuse_load_vector_file();
  chargeMatrix.assign(size, 0.0);
  if (size > 0) file->ReadDoubles(static_cast<int>(size), chargeMatrix.data());
}

bool VX_FieldSources::AnySourceOfKindTakes(
    int kind, const VX_Mesh& mesh, int facet,
    bool (VX_FieldSource::*takes)(int faceMaterialId) const) const {
  bool present = false;
  for (const auto& source : sources) present = present || source->typeCode == kind;
  if (!present) return false;
  const int id = face_material_id(mesh, (*mesh.facets)[facet]);
  for (const auto& source : sources) {
    if (((*source).*takes)(id)) return true;
  }
  return false;
}

bool VX_FieldSources::IsSourceFace(const VX_Mesh& mesh, int facet) const {
  return AnySourceOfKindTakes(sdefcoil_source, mesh, facet, &VX_FieldSource::IsSourceFace);
}

bool VX_FieldSources::IsCutFace(const VX_Mesh& mesh, int facet) const {
  return AnySourceOfKindTakes(sufcur_source, mesh, facet, &VX_FieldSource::IsCutFace);
}

void VX_FieldSources::RefuseMagneticCoilRegions(const VX_SolidProperties& materials) const {
  if (!coilsPresent) return;
  for (const auto& source : sources) {
    if (source->typeCode != coil_source) continue;
    const int k = source->PotentialNumber();
    for (int m = 0; m < materials.Count(); ++m) {
      const VX_MagneticSolidProperty* material = materials[m];
      if (material->Potential() != k || !material->model || !material->model->IsMagnetic())
        continue;
      stop_runf(1, StopLog::errors_and_check,
                "**** The material MAT_ID %d is magnetic in reduced-potential region No.%d, "
                "which holds the potential of COIL SERIES_NO %d; a coil's field is not "
                "supported in a magnetic reduced-potential region. Job stops. ****\n",
                material->id, k, source->ID);
    }
  }
}

bool VX_FieldSources::HeatsMaterial(const VX_MagneticSolidProperty* material) const {
  for (const auto& source : sources) {
    if (source->HasConductiveRegion(material)) return true;
  }
  return false;
}

uint8_t VX_FieldSources::SourceFlags(const VX_MagneticSolidProperty* material) const {
  uint8_t flags = 0;
  for (const auto& source : sources) {
    const int code = source->typeCode;
    if (code == elmcur_source || code == sdefcoil_source || code == phicoil_source) {
      if (source->FindRegion(material)) return static_cast<uint8_t>(flags | current_flag);
    } else if (code == magnet_source && source->FindRegion(material)) {
      flags |= magnetic_flag;
    }
  }
  return flags;
}

void VX_FieldSources::MarkMaterials(VX_SolidProperties& materials) {
  if (materialsMarked) return;
  materialsMarked = true;
  for (int m = 0; m < materials.Count(); ++m) {
    VX_MagneticSolidProperty* material = materials[m];
    const uint8_t flags = SourceFlags(material);
    if (flags & magnetic_flag) {
      material->sourceKind = 2;
      magnetizationInstalled = true;
    }
    // A magnet's region bears force; a current region bears it only as the conductor
    // its own card makes it, so that the nodal forces of a neighbouring body are not
    // shared out to it.
    const uint8_t bears = flags & magnetic_flag ? active_flag : 0;
    if (flags) material->solidFlags |= static_cast<uint8_t>(flags | bears);
  }
  if (magnetizationInstalled) source_readers().installMagnetization(this);
}

VX_FieldSource* field_source_by_series(const VX_FieldSources& sources, int n,
                                       const std::string& asker) {
  for (int i = 0; i < sources.Count(); ++i) {
    if (sources.Source(i)->ID == n) return sources.Source(i);
  }
  if (asker.empty()) {
    stop_runf(1, StopLog::errors, "Field source data series_no %d is not found.\n", n);
  }
  stop_runf(1, StopLog::errors_and_check,
            "Field source data series_no %d is not found (the %s): no source card of the "
            "SOURCE block has this SERIES_NO.\n",
            n, asker.c_str());
}
