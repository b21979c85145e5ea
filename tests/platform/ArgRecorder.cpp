// Started by the launcher tests: writes its arguments, each followed by a NUL byte, to
// the file named by TASKVALE_ARG_RECORDER_OUTPUT; after them the value of
// TASKVALE_ARG_RECORDER_EXTRA when that is set, and "TASKVALE_REPLACED_EXECUTABLE=" with
// that variable's value when it is set. Written beside it first and renamed, so the test
// never reads a partial file.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const char* output = std::getenv("TASKVALE_ARG_RECORDER_OUTPUT");
    if (!output)
        return 2;
    const std::string partial = std::string(output) + ".partial";
    {
        std::ofstream out(partial, std::ios::binary);
        for (int i = 1; i < argc; ++i)
            out << argv[i] << '\0';
        if (const char* extra = std::getenv("TASKVALE_ARG_RECORDER_EXTRA"))
            out << extra << '\0';
        if (const char* replaced = std::getenv("TASKVALE_REPLACED_EXECUTABLE"))
            out << "TASKVALE_REPLACED_EXECUTABLE=" << replaced << '\0';
        if (!out)
            return 3;
    }
    return std::rename(partial.c_str(), output) == 0 ? 0 : 4;
}
