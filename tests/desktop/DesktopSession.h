#pragma once

#include "ChildProcess.h"
#include "VirtualDesktop.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sandbox {
class SandboxServer;
}

namespace desktop {

// The virtual desktop that the test program's main started, shared by the tests, or the
// reason why there is none.
VirtualDesktop* SharedDesktop();
const std::string& WhyNoDesktop();

// A folder of its own in the build tree for each run's files and logs, emptied first.
std::filesystem::path RunFolder(const std::string& name);

// The program under test, as built.
std::filesystem::path ProgramUnderTest();

// The program started on the desktop against the sandbox, with a profile of its own in
// folder (config, data and home below it), its output going to folder/program.log.
ChildProcess::Options ProgramOptions(const VirtualDesktop& desktop, const sandbox::SandboxServer& sandbox,
                                     const std::filesystem::path& folder,
                                     const std::filesystem::path& executable,
                                     const std::vector<std::string>& arguments = {});

// Writes the stored settings of a user who has used the program before: the sandbox's key
// as plain text, so that the program starts in the tray. No interval is stored, so the
// first poll comes 10 s after start-up.
void StoreUsableKey(const std::filesystem::path& folder, bool openListAfterPoll = false,
                    bool showEveryMessage = false);

std::filesystem::path ConfigHome(const std::filesystem::path& folder);

// The desktop pictures for the README, taken with the program against the sandbox.
int TakeScreenshots(const std::filesystem::path& into);

} // namespace desktop
