// The counting allocation functions of the element tests, linked into this program too.
#include "element/AllocationCount.cpp"
