#pragma once

// Readable names of parameterised tests. A row that gtest cannot print by
// itself shows in its lists, and in the test runner's names made from
// them, as "16-byte object <...>": such a row prints as its name (a
// PrintTo beside the row), and a suite can take its tests' names from
// that print.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace korvane::test {

// A test name of Words: "a contact line" gives "AContactLine". ASCII
// letters, digits and '_' make the words; anything else parts them.
inline std::string TestNameOf(std::string_view words)
{
    std::string name;
    bool wordStart = true;
    for (const char c : words) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (letter && wordStart && c >= 'a' && c <= 'z')
            name += static_cast<char>(c - 'a' + 'A');
        else if (letter)
            name += c;
        wordStart = !letter;
    }
    return name;
}

// The name generator of a suite whose rows print as their names.
struct PrintedName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const
    {
        return TestNameOf(::testing::PrintToString(info.param));
    }
};

} // namespace korvane::test
