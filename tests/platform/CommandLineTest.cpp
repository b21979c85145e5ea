/*
 * Runs a table of argument lists through CommandLine and checks, for one option name per row,
 * whether the option is found and which value it yields. Each row is a test of its own, built from
 * the list alone, so rows do not depend on their order.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct OptionCase {
    std::vector<std::string> arguments;
    std::string name;
    // An empty string is not the same as nothing: HasOption is true for the first and false for
    // the second, while GetOptionValue returns an empty string for both.
    std::optional<std::string> value; // nothing: the option is not given
};

// GoogleTest finds this function by the argument's type and prints a failing row with it.
void PrintTo(const OptionCase& c, std::ostream* out) {
    *out << c.name << " in";
    for (const auto& argument : c.arguments)
        *out << " [" << argument << "]";
}

class CommandLineForms : public testing::TestWithParam<OptionCase> {};

TEST_P(CommandLineForms, FindsTheOptionAndItsValue) {
    const OptionCase& c = GetParam();
    const platform::CommandLine commandLine(c.arguments);
    EXPECT_EQ(commandLine.HasOption(c.name), c.value.has_value());
    EXPECT_EQ(commandLine.GetOptionValue(c.name), c.value.value_or(""));
}

// A single dash takes its value from the next argument, unless that is itself an option; a double
// dash takes it from behind the first equals sign, so --tevraxml=a=b yields a=b. When an option is
// repeated the last one wins, in either form. Names match whole and in exact case.
const std::vector<OptionCase> kOptionCases{
    OptionCase{{"-i", "C:\\x\\y.exe"}, "i", "C:\\x\\y.exe"},
    OptionCase{{"-i", "/opt/a b/it's \"here\".exe"}, "i", "/opt/a b/it's \"here\".exe"},
    OptionCase{{"-tevraxml", "file.xml"}, "tevraxml", "file.xml"},
    OptionCase{{"--tevraxml=file.xml"}, "tevraxml", "file.xml"},
    OptionCase{{"--tevraxml=a=b"}, "tevraxml", "a=b"},
    OptionCase{{"--tevraxml="}, "tevraxml", ""},
    OptionCase{{"--tevraxml", "file.xml"}, "tevraxml", ""},
    OptionCase{{"-i"}, "i", ""},
    OptionCase{{"-i", "-tevraxml", "f.xml"}, "i", ""},
    OptionCase{{"-i", "-tevraxml", "f.xml"}, "tevraxml", "f.xml"},
    OptionCase{{"-i", "--tevraxml=f.xml"}, "i", ""},
    OptionCase{{"-i", "first", "-i", "second"}, "i", "second"},
    OptionCase{{"-i", "first", "--i=second"}, "i", "second"},
    OptionCase{{"--i=first", "-i", "second"}, "i", "second"},
    OptionCase{{"-I", "x"}, "i", std::nullopt},
    OptionCase{{"--TEVRAXML=f.xml"}, "tevraxml", std::nullopt},
    OptionCase{{"i", "x"}, "i", std::nullopt},
    OptionCase{{"-tevraxml=f.xml"}, "tevraxml", std::nullopt},
    OptionCase{{"-tevra", "f.xml"}, "tevraxml", std::nullopt},
    OptionCase{{"--tevraxmlx=f.xml"}, "tevraxml", std::nullopt},
    OptionCase{{"-x", "-i"}, "x", ""},
    OptionCase{{}, "i", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, CommandLineForms, testing::ValuesIn(kOptionCases));

} // namespace
