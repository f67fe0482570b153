#pragma once

class VX_Mesh;

// The transfer of a domain mesh from the process that divided it to the process that
// owns the domain: a fixed sequence of 37 blocking point-to-point messages (fewer when
// arrays are empty, since an empty array sends only its count). What travels is the
// primitive part the later set-up rebuilds everything else from: the node array, the
// solid, line and facet arrays (id range, records, node list, size maxima, property
// flag; the solids also their face maxima), the motion index and the file places the
// mesh stops name (file name, solid and facet lines, id shifts). Edges, points,
// edge lists, centres and every derived member stay behind. Node-list entries and
// node-list starts are positions in the mesh's own arrays and stay valid unchanged.
// Neither call has a barrier; the receiver must be inside recieveMesh while the
// sender is in sendMesh.

// Sends the primitive part of mesh (not null; only read) to process dest.
void sendMesh(const VX_Mesh* mesh, int dest);

// Receives what sendMesh sent from process source into mesh, an existing empty mesh
// (number -1); its arrays are filled in place and take exactly the received counts.
// A null mesh fails the "recieve" check. Writes " recieve Nodes fromRank <source>"
// to "check" once the nodes have arrived. The nodes' related-node pointers are the
// sender's addresses and are cleared on arrival.
void recieveMesh(VX_Mesh* mesh, int source);
