/*
 * Reads the material block into owned lists of solid and surface materials, then reads the curve
 * block and hands its curves to the magnetic models. Each card passes through the shared
 * CARD_INPUT arrays, so its values are used or copied to locals before the next card or sub-card
 * is read. Solid materials come first and are checked against the ones before them; surface
 * materials and the thin-element card follow. Results needed elsewhere go to the mesh settings and
 * to material_block, while lookups by id go through current_properties.
 */
#include "prop/VX_PropertiesSet.h"

#include <cstdio>
#include <cstring>

#include "basic/VX_Allocator.h"
#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "prop/VX_MaterialConstants.h"
#include "prop/VX_NonlinearImpedanceProperty.h"

MaterialBlock material_block;
VX_PropertiesSet* current_properties = nullptr;

namespace {

void require(VX_TextFile* input, bool valid, const std::string& reason) {
  if (!valid) card_error(input, reason);
}

void print_line(FILE* file, char c) {
  // The 98 bytes hold 97 copies of c and the terminating null.
  char line[98];
  std::memset(line, c, 97);
  line[97] = '\0';
  std::fprintf(file, "%s\n", line);
}

void print_linear(FILE* file, const VX_LinearProperty<double>& property) {
  if (property.IsScalar()) {
    std::fprintf(file, "%12.5e\n", property.Value(0));
  } else {
    std::fprintf(file, "(%12.5e, %12.5e, %12.5e)\n", property.Value(0), property.Value(1),
                 property.Value(2));
  }
}

// The nonlinear model that a card chooses, read by its maker.
std::unique_ptr<VX_MagneticProperty> read_nonlinear_model(VX_TextFile* input, int anisotropy,
                                                          const MagneticModelCard& card) {
  const VX_MagneticModelReaders& r = magnetic_model_readers;
  VX_MagneticModelReaders::Reader reader = nullptr;
  switch (anisotropy) {
    case 0:
      // Packing 0 and 1 both mean the isotropic model; only a fraction between them, such as 0.95,
      // takes the laminated one.
      reader = (card.packing != 0.0 && card.packing != 1.0) ? r.laminated : r.isotropic;
      break;
    case 1:
      reader = r.anisotropic;
      break;
    case 2:
      reader = r.temperature;
      break;
    case 3:
      reader = r.coupled2D;
      break;
    default:
      // The caller has limited anisotropy to 0 to 4, so this case is 4.
      reader = r.hysteresis;
      break;
  }
  return reader(input, card);
}

}  // namespace

void VX_MagneticSolidProperty::TakeId(VX_TextFile* input, int matId,
                                      const VX_SolidProperties& earlier) {
  // A lookup by MAT_ID takes the first card that has it, so a later card with the same
  // MAT_ID is never used; stored inputs may hold one, so it is read, and the warning
  // names both cards (a MAT_ID typed twice usually means another one was left out).
  for (int i = 0; i < earlier.Count(); ++i) {
    if (earlier[i]->id != matId) continue;
    card_warning(input, card_field_name(input, 1) + " " + std::to_string(matId) +
                            ": the material card on " + earlier[i]->cardLine +
                            " has this MAT_ID already; that card is used and this one is not.");
    break;
  }
  // A duplicate keeps its id and is still appended to the list, behind the card that lookups find.
  // cardLine serves the warning above for later cards and the material label in attach_bh_curves.
  id = matId;
  cardLine = "line " + std::to_string(card_line_number(input)) + " of file " + input->Name();
}

// Handles the shorter card of the electric analyses. Besides the permittivity it makes a
// conductivity only when one remains after the analysis kind and IOP are applied, and a magnetic
// model only under AC option 2.
void VX_MagneticSolidProperty::ReadElectric(VX_TextFile* input, const MaterialAnalysis& analysis,
                                            const VX_SolidProperties& earlier) {
  read_card(input, "* MAT_ID *  EPS  * SIGMA(EPS_IMAGINARY) *  IOP *\n", "%d %lf %lf %d");
  int* iv = CARD_INPUT.ival;
  double* dv = CARD_INPUT.dval;
  std::sscanf(CARD_INPUT.line, "%d %lf %lf %d", &iv[0], &dv[0], &dv[1], &iv[1]);
  const int matId = iv[0];
  const int iop = iv[1];
  double eps = dv[0];
  double sigma = dv[1];
  require_fields(input, {{1, matId >= 1, "1 or more"},
                         {2, eps >= 0.0, "0 or more"},
                         {3, sigma >= 0.0, "0 or more"},
                         {4, iop >= 0 && iop <= 2, "0, 1 or 2"}});
  TakeId(input, matId, earlier);
  // EPS 0 is accepted and means the same as 1, the permittivity of vacuum.
  if (eps == 0.0) eps = 1.0;
  permittivity = std::make_unique<VX_LinearProperty<double>>(eps * eps0);
  if (analysis.electricKind == 1) {
    // This kind of electric analysis drops the conductivity whatever the card gives, so IOP has no
    // effect in it.
    sigma = 0.0;
  } else if (iop == 1) {
    // With IOP 1 the field is the imaginary part of the relative permittivity, turned into an
    // equivalent conductivity. For example 0.02 at w = 314.159 gives 0.02 * 314.159 * 8.854e-12 =
    // 5.56e-11 S/m. IOP 0 and 2 take the value as S/m.
    sigma = sigma * analysis.frequency->AngularFrequency() * eps0;
  }
  if (sigma != 0.0) conductivity = std::make_unique<VX_LinearProperty<double>>(sigma);
  // A material that equals vacuum and does not conduct stays inactive. EPS 1 gives exactly eps0,
  // so the comparison without a tolerance holds for it.
  if (eps * eps0 != eps0 || sigma != 0.0) solidFlags |= active_flag;
  if (analysis.acOption2) {
    // The electric card has no permeability field, so the model takes that of vacuum. The magnetic
    // flag is not set on this path.
    model = std::make_unique<LinearMagneticProperty>(
        std::make_unique<VX_LinearProperty<double>>(mu0), false, analysis.magnetization);
    if (conductivity) solidFlags |= conductive_flag | current_flag;
  }
}

// Checks the main card first, then takes the sub-cards from the input in the order of the calls:
// permittivity, conductivity, magnetic model, loss. Moving one of these calls would make it read
// another one's card. The flags are settled along the way, active_flag last because it depends on
// the conductive and magnetic flags.
void VX_MagneticSolidProperty::Read(VX_TextFile* input, const MaterialAnalysis& analysis,
                                    const VX_SolidProperties& earlier) {
  if (analysis.electricKind != 0) {
    ReadElectric(input, analysis, earlier);
    return;
  }
  int* iv = CARD_INPUT.ival;
  double* dv = CARD_INPUT.dval;
  if (analysis.acOption2) {
    read_card(input,
              "* MAT_ID  *  POTENTIAL * B_H_CURVE_ID *  SIGMA * MU  * PACKING *  ANISOTROPY * "
              "IRON_LOSS * EPS  *\n",
              "%d %d %d %lf %lf %lf %d %d %lf");
    std::sscanf(CARD_INPUT.line, "%d %d %d %lf %lf %lf %d %d %lf", &iv[0], &iv[1], &iv[2], &dv[0],
                &dv[1], &dv[2], &iv[3], &iv[4], &dv[3]);
  } else {
    read_card(input,
              "* MAT_ID  *  POTENTIAL * B_H_CURVE_ID * SIGMA * MU  * PACKING *  ANISOTROPY * "
              "IRON_LOSS *\n",
              "%d %d %d %lf %lf %lf %d %d");
    std::sscanf(CARD_INPUT.line, "%d %d %d %lf %lf %lf %d %d", &iv[0], &iv[1], &iv[2], &dv[0],
                &dv[1], &dv[2], &iv[3], &iv[4]);
  }
  const int matId = iv[0];
  const int potential = iv[1];
  const int curveId = iv[2];
  const double sigma = dv[0];
  // mu is absolute from here on, while the range checks below use the relative value still in
  // dv[1].
  const double mu = dv[1] * mu0;
  const double packing = dv[2];
  const int anisotropy = iv[3];
  const int ironLoss = iv[4];
  // Without AC option 2 the card has no EPS and dv[3] holds whatever was there before; eps is used
  // only under that option.
  const double eps = dv[3] * eps0;
  // POTENTIAL has the two flag bits 6-7; a negative curve id names no curve; a packing
  // factor is a fraction of the core.
  require_fields(input, {{1, matId >= 1, "1 or more"},
                         {2, potential >= 0 && potential <= 3, "0 to 3"},
                         {3, curveId >= 0, "0 or more"},
                         {5, curveId >= 1 || mu != 0.0,
                          "a relative permeability more than 0 when B_H_CURVE_ID is 0"},
                         {5, mu == 0.0 || relative_permeability_possible(dv[1]),
                          "a relative permeability a solve can take"},
                         {7, anisotropy >= 0 && anisotropy <= 4, "0 to 4"},
                         {8, is_zero_or_one(ironLoss), "0 or 1"},
                         {6, packing >= 0.0 && packing <= 1.0, "0 to 1"}});

  TakeId(input, matId, earlier);
  if (analysis.acOption2) permittivity = read_linear_property(input, eps);
  if (potential > material_block.maxPotential) material_block.maxPotential = potential;
  // The interface count is only raised here, so it ends at no less than the largest POTENTIAL
  // read.
  if (potential > potential_interface_count) potential_interface_count = potential;
  // The mask keeps the six flag bits and replaces the top two. POTENTIAL 2 becomes 128, and
  // Potential() shifts it back to 2.
  solidFlags = static_cast<uint8_t>((solidFlags & 0x3F) | (potential << 6));

  if (sigma != 0.0) {
    conductivity = read_linear_property(input, sigma);
    solidFlags |= conductive_flag | current_flag;
  } else {
    solidFlags &= static_cast<uint8_t>(~(conductive_flag | current_flag));
  }

  // The temperature model evaluates its curves at the element temperatures, which only
  // a run with TEMP_DEPEND reads.
  if (analysis.nonLinear && curveId != 0 && anisotropy == 2 && !analysis.tempDepend) {
    card_error_reason(input,
                      "ANISOTROPY 2 (temperature-dependent B-H curves) needs TEMP_DEPEND 1.");
  }
  // A curve id always leads to a nonlinear model here, and ANISOTROPY 1, 3 or 4 does so even with
  // curve id 0. ANISOTROPY 2 without a curve falls to the linear model, and so does every card of
  // a linear analysis, where a curve id is ignored and MU must be usable.
  if (analysis.nonLinear && (curveId != 0 || (anisotropy != 0 && anisotropy != 2))) {
    model = read_nonlinear_model(
        input, anisotropy, MagneticModelCard{curveId, mu, packing, analysis.asymmetricMatrices});
  } else {
    // A zero permeability (a curve id in a linear analysis with MU 0) would give an
    // infinite reluctivity; so would, in effect, one too small to solve with.
    require_fields(input, {{5, relative_permeability_possible(dv[1]),
                            "a relative permeability more than 0 that a solve can take"}});
    std::unique_ptr<LinearMagneticProperty> linear =
        LinearMagneticProperty::ReadPermeability(input, mu, analysis.magnetization);
    // A tensor card's factors must leave each component possible too.
    for (int i = 0; i < 3; ++i) {
      // The stored components are absolute, so dividing by mu0 brings them back to the relative
      // scale of the limits.
      require(input, relative_permeability_possible(linear->Value(i) / mu0),
              "the permeability tensor's factors leave a component a solve cannot take");
    }
    model = std::move(linear);
  }

  // Only the current flag goes. The conductivity and conductive_flag stay, so a conducting
  // material still counts as active below.
  if (analysis.staticKind == 1 && !analysis.steadyCurrent) {
    solidFlags &= static_cast<uint8_t>(~current_flag);
  }
  if (model && model->IsMagnetic()) {
    solidFlags |= magnetic_flag;
  } else {
    solidFlags &= static_cast<uint8_t>(~magnetic_flag);
  }
  // This must follow both the conductivity and the model steps, since either flag alone makes the
  // material active.
  if (solidFlags & (conductive_flag | magnetic_flag)) {
    solidFlags |= active_flag;
  } else {
    solidFlags &= static_cast<uint8_t>(~active_flag);
  }
  // The loss sub-card is the last one of a material, and the model, not the material, owns what it
  // gives.
  if (ironLoss == 1) {
    std::unique_ptr<LOSS_PROPERTY> loss = read_loss_property(input);
    if (model) model->loss = std::move(loss);
  }
}

// The id range is updated before release() gives the pointer to the list. The starting values
// INT_MAX and 0 make the first material set both ends, as card ids are 1 or more.
void VX_SolidProperties::Add(std::unique_ptr<VX_MagneticSolidProperty> material) {
  if (material->id < smallestId) smallestId = material->id;
  if (material->id > largestId) largestId = material->id;
  Append(material.release());
}

void VX_SolidProperties::PrintTable(FILE* file) const {
  print_line(file, '*');
  std::fprintf(file,
               "*                     Material properties           no_mat_propertie = %5d    "
               "                *\n",
               count);
  print_line(file, '*');
  for (int i = 0; i < count; ++i) {
    const VX_MagneticSolidProperty& m = *elements[i];
    // The number is the position in the list counted from 1, so cards that share a MAT_ID appear
    // as separate rows.
    std::fprintf(file, "  No.:%4d   ID:%4d:  Potential Region No.:%1d ", i + 1, m.id,
                 m.Potential());
    if (m.conductivity) {
      std::fprintf(file, "     Electric Conductivity (S/m);");
      print_linear(file, *m.conductivity);
    }
    if (m.model) m.model->Print(file);
    print_line(file, '-');
  }
  std::fprintf(file, "\n");
}

// The analysis record is copied, but its frequency and magnetization pointers are not owned, so
// what they point to must outlive the reading of the cards.
VX_PropertiesSet::VX_PropertiesSet(const MaterialAnalysis& analysis)
    : analysis(analysis),
      solids(std::make_unique<VX_SolidProperties>()),
      faces(std::make_unique<VX_FaceProperties>()) {}

VX_PropertiesSet::~VX_PropertiesSet() {
  // Deleting a set that is not the current one must leave the lookups of the current one working.
  if (current_properties == this) current_properties = nullptr;
  // Left to themselves, the members would be destroyed in reverse order of declaration, curves
  // first. The resets delete the materials while the curves they may point to still exist.
  solids.reset();
  faces.reset();
  curves.reset();
}

void VX_PropertiesSet::Read(VX_TextFile* input, VX_MeshSettings& meshSettings) {
  read_card(input, "* NO_MAT_IDS *  EXTEND_TOTAL *  NO_SMAT_IDS \n", "%d %d %d");
  int* iv = CARD_INPUT.ival;
  std::sscanf(CARD_INPUT.line, "%d %d %d", &iv[0], &iv[1], &iv[2]);
  const int solidCount = iv[0];
  const int faceCount = iv[2];
  require_fields(input, {{1, solidCount >= 0, "0 or more"},
                         {2, is_zero_or_one(iv[1]), "0 or 1"},
                         {3, faceCount >= 0, "0 or more"}});
  // EXTEND_TOTAL is used at once, because the solid cards below overwrite iv.
  meshSettings.extendTotal = iv[1] != 0;
  material_block.noSmatIds = faceCount;

  for (int i = 0; i < solidCount; ++i) {
    auto material = std::make_unique<VX_MagneticSolidProperty>();
    // The material joins the list only after its card is read, so TakeId sees just the earlier
    // cards and cannot match the material with itself.
    material->Read(input, analysis, *solids);
    solids->Add(std::move(material));
  }
  // With no solid cards this is 0.
  meshSettings.solidMaterialMaxId = solids->largestId;
  for (int i = 0; i < faceCount; ++i) ReadSurfaceMaterial(input, meshSettings);
  if (analysis.thinElements) read_thin_criterion(input);
}

// Makes one surface material from one card, with TYPE choosing the class. Field checks sit inside
// the cases because the same field has different limits, and the fifth even a different meaning,
// from type to type.
void VX_PropertiesSet::ReadSurfaceMaterial(VX_TextFile* input, VX_MeshSettings& meshSettings) {
  int* iv = CARD_INPUT.ival;
  double* dv = CARD_INPUT.dval;
  // A linear AC analysis takes the frequency of the analysis; every other analysis has
  // a sixth value, the frequency of the surface material.
  const bool shortCard = analysis.ac && !analysis.nonLinear;
  if (shortCard) {
    read_card(input, "* SMAT_ID*TYPE*  SIGMA  *  MU   *  THICK or ORDER *\n", "%d %d %lf %lf %lf");
    std::sscanf(CARD_INPUT.line, "%d %d %lf %lf %lf", &iv[0], &iv[1], &dv[0], &dv[1], &dv[2]);
  } else {
    const char* format = "%d %d %lf %lf %lf %lfr";
    read_card(input, "* SMAT_ID*TYPE*  SIGMA  *  MU   *IMP_TYPE or THICK or ORDER * FREQUENCY *\n",
              format);
    std::sscanf(CARD_INPUT.line, format, &iv[0], &iv[1], &dv[0], &dv[1], &dv[2], &dv[3]);
  }
  const int smatId = iv[0];
  const int type = iv[1];
  const double sigma = dv[0];
  const double mu = dv[1];
  const double fifth = dv[2];
  // A short card leaves an old value in dv[3]. Only TYPE 11 uses it, and only outside AC analyses,
  // which always have the long card.
  const double frequency = dv[3];
  require_fields(input, {{1, smatId >= 1, "1 or more"}});

  std::unique_ptr<VX_FaceProperty> property;
  switch (type) {
    case 1: {
      // The cast drops the fraction, so 2.9 selects 2. The lower limit is tested on fifth itself,
      // since -0.5 would otherwise pass as 0.
      const int impType = shortCard ? 0 : static_cast<int>(fifth);
      require_fields(input, {{3, sigma > 0.0, "more than 0"},
                             {4, mu >= 1.0, "1 or more"},
                             {5, shortCard ? fifth == 0.0 : (fifth >= 0.0 && impType <= 4),
                              shortCard ? "0 for an impedance surface" : "IMP_TYPE 0 to 4"}});
      material_block.impedanceSurfaces = true;
      if (impType != 0 && analysis.nonLinear) {
        // Its card carries no curve nor parameters: the analysis refuses it after input.
        property = std::make_unique<VX_NonlinearImpedanceProperty>(sigma, mu * mu0, impType);
        property->ReadParameters(input);
        break;
      }
      // Reached with IMP_TYPE 0, and with IMP_TYPE 1 to 4 when the analysis is linear. The
      // frequency is that of the analysis, not the sixth value of the card.
      auto impedance = std::make_unique<VX_LinearImpedanceProperty>(sigma, mu * mu0);
      impedance->SetAngularFrequency(analysis.frequency->AngularFrequency());
      property = std::move(impedance);
      break;
    }
    case 2:
      // A gap may have thickness 0, unlike the thin conductor below, and its conductivity field is
      // not used.
      require_fields(input, {{4, mu >= 1.0, "1 or more"}, {5, fifth >= 0.0, "0 or more"}});
      property = std::make_unique<VX_GapProperty>(mu * mu0, fifth);
      meshSettings.gapSurfaces = true;
      break;
    case 3: {
      require_fields(input, {{3, sigma != 0.0, "a non-zero conductivity"},
                             {4, mu == 1.0, "1 for a thin conductor"},
                             {5, fifth > 0.0, "a thickness more than 0"}});
      property = std::make_unique<ThinConductorProperty>(mu * mu0,
                                                         read_linear_property(input, sigma), fifth);
      // All thin conductors share one element list, so a later TYPE 3 card must not replace it.
      if (!material_block.thinConductorElements) {
        material_block.thinConductorElements =
            std::make_unique<VX_SimpleArray<VX_ThinConductorElement>>();
      }
      break;
    }
    case 11: {
      // An AC analysis overrides the card's frequency; otherwise the card gives it in Hz, so 50
      // becomes w = 314.159.
      const double w =
          analysis.ac ? analysis.frequency->AngularFrequency() : frequency * 6.283185307179586;
      // Both cards need a positive skin depth: a zero conductivity, permeability or
      // frequency would make it infinite.
      require_fields(input, {{3, sigma > 0.0, "more than 0"},
                             {4, mu >= 1.0, "1 or more"},
                             {5, fifth > 0.0, "more than 0"},
                             {6, w > 0.0, "a frequency more than 0"}});
      property = std::make_unique<VX_PolinomialImpedanceProperty>(sigma, mu * mu0, w,
                                                                  static_cast<int>(fifth));
      material_block.impedanceSurfaces = true;
      break;
    }
    default:
      // The lines after the switch use property, which is null here, so this relies on card_error
      // not returning.
      card_error(input, "the property kind is none of those the card takes");
  }
  property->id = smatId;
  // Append leaves the id range of the surface list untouched, and a repeated SMAT_ID gives no
  // warning.
  faces->Append(property.release());
}

// Must follow Read, because the curves are attached only to solid materials already in the list.
// Surface materials get none here.
void VX_PropertiesSet::ReadBHCurves(VX_TextFile* input) {
  curves = read_bh_curves(input);
  attach_bh_curves(curves.get(), solids.get());
}

// Bits are only set, so marks from several calls add up. With count 0 the ids pointer is not read
// and may be null. Every material that shares a listed id is marked, not just the first.
void VX_PropertiesSet::MarkPostOutputMaterials(const int* ids, int count) {
  auto listed = [ids, count](int id) {
    if (count == 0) return true;
    for (int k = 0; k < count; ++k) {
      if (ids[k] == id) return true;
    }
    return false;
  };
  for (int i = 0; i < solids->Count(); ++i) {
    if (listed((*solids)[i]->id)) (*solids)[i]->flags |= 1;
  }
  for (int i = 0; i < faces->Count(); ++i) {
    if (listed((*faces)[i]->id)) (*faces)[i]->flags |= 1;
  }
}

VX_MatPropertyRegion read_mat_property_region(VX_TextFile* input, int count) {
  // The owning pointer takes the record before the id list is made, and both are released under
  // the names used here.
  VX_MatPropertyRegion region(static_cast<MAT_PROPERTY_REGION*>(
      named_calloc(1, sizeof(MAT_PROPERTY_REGION), "MAT_PROPERTY_REGION")));
  region->count = count;
  region->nos = allocate_ints(static_cast<size_t>(count), "MAT_PROPERTY_REGION->nos");
  read_card(input, "* MAT_IDS *\n");
  start_value_list();
  for (int k = 0; k < count; ++k) {
    const int matId = next_list_int(input);
    require(input, matId >= 1, "MAT_ID " + std::to_string(matId) + ": allowed 1 or more");
    region->nos[k] = matId;
  }
  return region;
}

void release_mat_property_region(MAT_PROPERTY_REGION* region) {
  if (!region) return;
  // The list goes first, because its address is stored in the record freed next.
  named_free(region->nos, "MAT_PROPERTY_REGION->nos");
  named_free(region, "MAT_PROPERTY_REGION");
}

void read_thin_criterion(VX_TextFile* input) {
  read_card(input, "* THIN_CRITERION * NO_MAT_IDS *\n", "%lf %d");
  std::sscanf(CARD_INPUT.line, "%lf %d", &CARD_INPUT.dval[0], &CARD_INPUT.ival[0]);
  const double criterion = CARD_INPUT.dval[0];
  const int count = CARD_INPUT.ival[0];
  // The count must be positive before it is used as an allocation size and as the number of ids to
  // read.
  require_fields(input, {{1, criterion >= 2.0, "2 or more"}, {2, count > 0, "1 or more"}});
  // The returned region is released at once; the call is there to check the ids and move the input
  // past them.
  read_mat_property_region(input, count);
}

// Without a current set the answer is also null, the same as for an unknown id. The search is
// linear, so a caller in a hot loop should keep the pointer.
VX_MagneticSolidProperty* mat_property_or_null(int matId) {
  if (current_properties) {
    const VX_SolidProperties& solids = *current_properties->solids;
    for (int i = 0; i < solids.Count(); ++i) {
      if (solids[i]->id == matId) return solids[i];
    }
  }
  return nullptr;
}

VX_MagneticSolidProperty* get_mat_property(int matId, const std::string& asker) {
  if (VX_MagneticSolidProperty* m = mat_property_or_null(matId)) return m;
  if (asker.empty()) {
    stop_runf(1, StopLog::errors_and_check, "***** mat_property %d is not found. \n", matId);
  }
  // No return statement follows, so both stops must end the run.
  stop_runf(1, StopLog::errors_and_check,
            "***** mat_property %d is not found (the %s): no material card has this MAT_ID. \n",
            matId, asker.c_str());
}

void attach_bh_curves(VX_BH_Curves* curves, VX_SolidProperties* solids) {
  for (int i = 0; i < solids->Count(); ++i) {
    const VX_MagneticSolidProperty& material = *(*solids)[i];
    // Materials of electric analyses may have no magnetic model.
    if (!material.model) continue;
    material.model->AttachBHCurves(
        curves, "MAT_ID " + std::to_string(material.id) +
                    (material.cardLine.empty() ? std::string() : " on " + material.cardLine));
  }
}
