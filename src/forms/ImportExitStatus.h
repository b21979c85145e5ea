#pragma once

// How an import run ends, for the exporting program that started it: 0 only when the file was
// imported, 1 when the upload failed, 2 in every other case (cancelled, or ended before an
// upload in any other way).
namespace ImportExitStatus {
inline constexpr int kImported = 0;
inline constexpr int kUploadFailed = 1;
inline constexpr int kNotImported = 2;
} // namespace ImportExitStatus
