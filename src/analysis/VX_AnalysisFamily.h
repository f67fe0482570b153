#pragma once

#include "analysis/VX_Analysis.h"

// The analysis class family. Every analysis has VX_Analysis as a virtual base, so that
// it has one VX_Analysis part whatever the path of derivation. The field mix-ins decide
// the kind of unknowns of a mesh; the drivers decide how the steps run.

// Field mix-in: the kind of potentials the meshes of an analysis get.
class VX_AnalysisField {
 public:
  virtual ~VX_AnalysisField() = default;
  virtual VX_MeshPotentials* CreateMeshPotentials(VX_Mesh* mesh) = 0;
};

// Magnetic field: edge potentials.
class VX_MagneticField : public VX_AnalysisField {
 public:
  VX_MeshPotentials* CreateMeshPotentials(VX_Mesh* mesh) override;
};

// Current field: adds nothing of its own.
class VX_CurrentField : public VX_AnalysisField {};

// Electric field: node (scalar) potentials.
class VX_ElectricField : public virtual VX_AnalysisField {
 public:
  VX_MeshPotentials* CreateMeshPotentials(VX_Mesh* mesh) override;
};

// Quasi-static magnetic field with eddy currents: edge potentials, or edge and node
// potentials unless edge_only_option is set.
class VX_QuasiStaticMagneticField : public VX_MagneticField,
                                    public VX_CurrentField,
                                    public virtual VX_Analysis {
 public:
  VX_MeshPotentials* CreateMeshPotentials(VX_Mesh* mesh) override;
};

// Driver of static analyses (and, through VX_TransientAnalysis, of transient ones).
class VX_StaticAnalysis : public virtual VX_Analysis {
 public:
  // Builds the system matrix and equation of this process's domain.
  virtual void CreateSystemEquation(VX_DomainSymmetricMatrixProfile* profile);
};

class VX_TransientAnalysis : public VX_StaticAnalysis {};

// Driver of AC (complex) analyses.
class VX_AC_Analysis : public virtual VX_Analysis {
 public:
  virtual void CreateSystemEquation(VX_DomainSymmetricMatrixProfile* profile);
};

// Electrostatic and steady-current fields (STATIC 2 or 3).
class VX_ElectroStaticAnalysis : public VX_StaticAnalysis, public VX_ElectricField {
 public:
  VX_MeshPotentials* CreateMeshPotentials(VX_Mesh* mesh) override {
    return VX_ElectricField::CreateMeshPotentials(mesh);
  }
};

// Magnetostatic analysis.
class VX_MagneticStaticAnalysis : public VX_StaticAnalysis, public VX_MagneticField {
 public:
  VX_MeshPotentials* CreateMeshPotentials(VX_Mesh* mesh) override {
    return VX_MagneticField::CreateMeshPotentials(mesh);
  }
};

// Eddy-current analysis in the time domain.
class VX_QuasiStaticMagneticTransientAnalysis : public VX_TransientAnalysis,
                                                public VX_QuasiStaticMagneticField {
 public:
  VX_MeshPotentials* CreateMeshPotentials(VX_Mesh* mesh) override {
    return VX_QuasiStaticMagneticField::CreateMeshPotentials(mesh);
  }
};

// Eddy-current analysis in the frequency domain.
class VX_QuasiStaticMagneticAC_Analysis : public VX_AC_Analysis,
                                          public VX_QuasiStaticMagneticField {
 public:
  VX_MeshPotentials* CreateMeshPotentials(VX_Mesh* mesh) override {
    return VX_QuasiStaticMagneticField::CreateMeshPotentials(mesh);
  }
};
