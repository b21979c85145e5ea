/*
 * Checks the hidden window by which other processes find a running program and ask it to end. Two
 * tests start a helper process, wait for its "listening" line before looking for the window, and
 * then close it from outside. The last test creates the instance in its own process, so that it
 * can count handler calls, and has to process the window's events itself.
 */
#include "platform/InstanceHelperProcess.h"
#include "platform/ProgramInstance.h"
#include "platform/TestUserProfile.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using platform::ProgramInstance;

// The names the installer uses, written out here as it writes them.
constexpr wchar_t kWindowClass[] = L"TaskvaleZazaInstance";

DWORD ProcessOf(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

// What the installer and the uninstaller do: find the window, ask it to close, wait.
bool CloseAsTheInstallerDoes(HWND window) {
    // A nonzero return means that the window has handled the message within 5 seconds, not that
    // its process is gone. The tests therefore wait for the exit separately.
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) != 0;
}

TEST(WindowProgramInstance, InstallerFindsTheTrayProgramAndEndsIt) {
    const TestUserProfile profile;
    InstanceHelperProcess tray({"start"});
    ASSERT_TRUE(tray.AwaitLine("listening"));

    const HWND window = FindWindowW(kWindowClass, L"Taskvale-Zaza");
    ASSERT_NE(window, nullptr);
    // A caller using the ANSI function must reach the same window as one using the wide function.
    EXPECT_EQ(FindWindowA("TaskvaleZazaInstance", "Taskvale-Zaza"), window);
    EXPECT_EQ(ProcessOf(window), static_cast<DWORD>(tray.ProcessId()));
    EXPECT_FALSE(IsWindowVisible(window));

    EXPECT_TRUE(CloseAsTheInstallerDoes(window));
    EXPECT_EQ(tray.AwaitExit(), 0);
    EXPECT_TRUE(tray.Saw("end"));
}

TEST(WindowProgramInstance, ImportRunHasAWindowOfItsOwnThatEndsIt) {
    const TestUserProfile profile;
    InstanceHelperProcess import({"import"});
    ASSERT_TRUE(import.AwaitLine("listening"));

    const HWND window = FindWindowW(kWindowClass, L"Taskvale-Zaza Import");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ProcessOf(window), static_cast<DWORD>(import.ProcessId()));
    // Not the tray program: a second start does not hand over to an import run.
    EXPECT_EQ(FindWindowW(kWindowClass, L"Taskvale-Zaza"), nullptr);
    EXPECT_FALSE(platform::AskRunningToShowSettings());

    EXPECT_TRUE(CloseAsTheInstallerDoes(window));
    EXPECT_EQ(import.AwaitExit(), 0);
}

TEST(WindowProgramInstance, MessagesReachTheHandlersAndCloseLeavesTheEndToTheProgram) {
    const TestUserProfile profile;
    int shown = 0;
    int ended = 0;
    const auto instance = platform::CreateProgramInstance();
    instance->OnShowSettings = [&] { ++shown; };
    instance->OnEndRequested = [&] { ++ended; };
    // The lock comes first, and 0ms means that the test does not wait for another holder.
    ASSERT_EQ(instance->TakeLock(0ms), ProgramInstance::Lock::Taken) << instance->Failure();
    ASSERT_TRUE(instance->ListenForRequests(ProgramInstance::Role::TrayProgram)) << instance->Failure();
    const HWND window = FindWindowW(kWindowClass, L"Taskvale-Zaza");
    ASSERT_NE(window, nullptr);

    // PostMessageW only queues the message. The handler runs once ProcessEventsUntil processes the
    // queue.
    ASSERT_TRUE(PostMessageW(window, RegisterWindowMessageW(L"TaskvaleZaza.ShowSettings"), 0, 0));
    EXPECT_TRUE(ProcessEventsUntil([&] { return shown == 1; }));
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_TRUE(ProcessEventsUntil([&] { return ended == 1; }));
    // By default WM_CLOSE would destroy the window. Here it must only call the handler and leave
    // the window standing.
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(shown, 1);
}

} // namespace
