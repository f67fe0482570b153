#pragma once

#include <cstdint>

#include "basic/VX_Check.h"
#include "element/type/VX_GaussIntegrable.h"

// One reference element: its name, its nodes and the edges that carry edge unknowns,
// with the node lists of the files it is written to. Element records keep the type's
// registry index, never a pointer; the solid and the facet registries turn the index
// back into the type. Types are process-wide singletons that do not change after
// construction.
class VX_ElementType : public VX_GaussIntegrable {
 public:
  VX_ElementType(const VX_ElementType&) = delete;
  VX_ElementType& operator=(const VX_ElementType&) = delete;

  int NumNodes() const { return num_nodes; }
  int NumEdges() const { return num_edges; }
  int RegistryIndex() const { return registry_index; }
  const char* Name() const { return name; }
  // The native mesh file's type code and the order of the node ids of its entry (id k
  // of an entry is local node NoryxOrder()[k - 1]).
  int NoryxCode() const { return noryx_code; }
  const int* NoryxOrder() const { return post_node_order; }

  const char* name = "";        // "HEXA_N8E12" ...
  const char* short_name = "";  // "H1" ...
  int num_nodes = 0;
  // Number of edge-table entries, the edge unknown positions of an element.
  int num_edges = 0;
  // num_edges pairs (start node, end node) of 1-based local node numbers; an edge runs
  // from its start node to its end node.
  const int (*edge_table)[2] = nullptr;
  // Position of the type in its registry: the type index of element records.
  int registry_index = -1;
  // Reference coordinates, one point per node (node 1 first) and the centre; a point
  // has the dimension of the type (3 for solids, 2 for facets).
  const double* node_coordinates = nullptr;
  const double* centre = nullptr;
  // For each node a post file receives, the 1-based local node written there (the
  // native mesh file and I-DEAS writers).
  const int* post_node_order = nullptr;
  // FEMAP node slots; 0 is an empty slot; the list ends with the FileNodeCount()-th
  // non-zero entry.
  const int* femap_node_order = nullptr;
  const int* mirvo_node_order = nullptr;  // FileNodeCount() entries
  int ideas_code = 0;                     // 0: none
  int femap_code = 0;                     // 0: none
  // Solids 300, facets 200, plus the number of nodes written.
  int noryx_code = 0;
  // Linear types only: per edge, the node that the second-order type places on it.
  const int16_t* midside_nodes = nullptr;

 protected:
  VX_ElementType() = default;
  ~VX_ElementType() = default;

  // Sets the node lists and codes of the post files and the native mesh file.
  void SetFileTables(const int* post_order, const int* femap_order, const int* mirvo_order,
                     int ideas, int femap, int noryx) {
    post_node_order = post_order;
    femap_node_order = femap_order;
    mirvo_node_order = mirvo_order;
    ideas_code = ideas;
    femap_code = femap;
    noryx_code = noryx;
  }
};

// The registry of one kind of element type (solid or facet): each type at its fixed
// index, the index that element records and the binary files keep. Registry fails the
// consistency check for an index whose type was not created, reporting
// Type::kMissingEntry; Created gives null for it. The entries are process-wide and set
// once, as each type is constructed.
template <class Type, int Size>
class VX_ElementTypeRegistry : public VX_ElementType {
 public:
  static constexpr int kRegistrySize = Size;

  static const Type* Registry(int index) {
    VX_CHECK_INDEX(index, kRegistrySize);
    VX_CHECK_MSG(entries[index] != nullptr, Type::kMissingEntry);
    return entries[index];
  }
  static const Type* Created(int index) {
    VX_CHECK_INDEX(index, kRegistrySize);
    return entries[index];
  }
  static int RegistryCount() { return kRegistrySize; }

 protected:
  VX_ElementTypeRegistry() = default;
  ~VX_ElementTypeRegistry() = default;

  // Puts the type into its entry of the registry and records the entry in
  // registry_index; the entry must be free. A negative index leaves the type outside
  // the registry, where no element record can name it.
  void Register(int index) {
    if (index < 0) return;
    VX_CHECK_INDEX(index, kRegistrySize);
    VX_CHECK(entries[index] == nullptr);
    registry_index = index;
    entries[index] = static_cast<const Type*>(this);
  }

 private:
  static inline const Type* entries[Size] = {};
};

// What every type of one shape shares: the shape code and the shape's linear and
// selected types, which the element-order selection sets. Base is the solid or the
// facet type; each shape is one instance of the template, so that its two types are
// its own.
template <class Base, int Code>
class VX_ElementShape : public Base {
 public:
  static inline const Base* linear_type = nullptr;
  static inline const Base* selected_type = nullptr;

  int ShapeCode() const override { return Code; }
  const Base* LinearType() const override { return linear_type; }
  const Base* SelectedType() const override { return selected_type; }

 protected:
  VX_ElementShape() = default;
  ~VX_ElementShape() = default;
};
