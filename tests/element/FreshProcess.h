#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"

namespace vxtest {

// Runs `checks` in a newly started copy of this test program, in which no element type
// exists yet, so that `checks` decides which types a process uses first, whatever other
// tests ran before. The test program must create no type while it starts. There a
// failed check ends the process with its own exit code instead of throwing.
template <class Checks>
void in_fresh_process(Checks checks) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        set_stop_handler(nullptr);
        for (int i = 0; i < VX_SolidElementType::RegistryCount(); ++i) {
          if (VX_SolidElementType::Created(i)) std::exit(2);
        }
        for (int i = 0; i < VX_FacetElementType::RegistryCount(); ++i) {
          if (VX_FacetElementType::Created(i)) std::exit(2);
        }
        checks();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// The names in a registry, in index order, "" for an entry whose type was not
// created; each created entry must carry its own index.
template <class Type>
std::vector<std::string> registry_names() {
  std::vector<std::string> names;
  for (int i = 0; i < Type::RegistryCount(); ++i) {
    const Type* type = Type::Created(i);
    if (type) {
      EXPECT_EQ(type->RegistryIndex(), i);
    }
    names.push_back(type ? type->Name() : "");
  }
  return names;
}

}  // namespace vxtest
