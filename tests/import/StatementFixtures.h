#pragma once

#include "import/StatementReaders.h"
#include "store/book/Institutions.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zl::test {

// A statement file of tests/import/data.
inline MString Fixture(std::string_view name) {
    return MString(U16(std::string(ZL_TEST_DATA_DIR) + "/" + std::string(name)));
}

// The layout of the built-in institution of that name.
inline InstitutionRecord BuiltInLayout(std::u16string_view name) {
    for (const BuiltInInstitution& row : BuiltInInstitutions()) {
        if (row.name == name)
            return row.Record();
    }
    ADD_FAILURE() << "no built-in institution " << Utf8(name);
    return {};
}

} // namespace zl::test
