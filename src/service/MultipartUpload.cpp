#include "MultipartUpload.h"

#include "ServiceError.h"
#include "Utf8Text.h"

#include <cstdio>
#include <random>
#include <vector>

namespace Projectapi {

namespace {

// The buffer size, and so the memory a file takes while it is sent, whatever its length.
constexpr std::size_t kFileChunk = 256 * 1024;

// A quote, CR or LF in a (Linux) file name would end the quoted value or the header line early.
std::string QuotedParameterValue(const std::string& value) {
    std::string quoted;
    for (char c : value) {
        switch (c) {
        case '"':
            quoted += "%22";
            break;
        case '\r':
            quoted += "%0D";
            break;
        case '\n':
            quoted += "%0A";
            break;
        default:
            quoted += c;
        }
    }
    return quoted;
}

// The service reads the name as UTF-8; a (Linux) name in another encoding keeps its readable
// parts, each byte that is not UTF-8 becoming U+FFFD.
std::string ValidUtf8(const std::string& text) {
    std::string valid;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, at);
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            ++at;
        } else {
            valid.append(text, at, length);
            at += length;
        }
    }
    return valid;
}

ServiceError ChangedWhileSending(const ImportFile& file) {
    return ServiceError(FailureKind::EReadError,
                        "File \"" + file.Path() + "\" changed while it was being sent");
}

} // namespace

std::string MakeBoundary() {
    std::random_device source;
    std::uniform_int_distribution<unsigned long> below(0, 0xFFFFFE);
    // Eight digits and the terminating zero.
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08lX", below(source));
    return std::string(digits) + "_multipart_boundary";
}

MultipartFileBody::MultipartFileBody(ImportFile& file, const std::string& boundary)
    : file_(file), boundary_(boundary),
      partHead_("--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"file\"; filename=\"" +
                QuotedParameterValue(ValidUtf8(file.Name())) + "\"\r\n" +
                "Content-Type: application/octet-string\r\n\r\n"),
      closing_("\r\n--" + boundary + "--\r\n") {}

std::string MultipartFileBody::ContentType() const {
    return "multipart/form-data; boundary=" + boundary_;
}

std::uint64_t MultipartFileBody::Length() const {
    return partHead_.size() + file_.Size() + closing_.size();
}

void MultipartFileBody::SendTo(const std::function<void(std::string_view)>& send) {
    send(partHead_);
    std::vector<char> chunk(kFileChunk);
    // Never reads past the announced size, even if the file has grown. Reading starts at the
    // file's present position and is not rewound, so a second call would not send the file again.
    for (std::uint64_t left = file_.Size(); left > 0;) {
        const std::size_t read =
            file_.Read(chunk.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size())));
        if (read == 0)
            throw ChangedWhileSending(file_);
        send(std::string_view(chunk.data(), read));
        left -= read;
    }
    // A further byte means that the file grew. The check comes before the closing boundary, so a
    // changed file never goes out as a complete body.
    char extra = 0;
    if (file_.Read(&extra, 1) != 0 || file_.ChangedSinceOpened())
        throw ChangedWhileSending(file_);
    send(closing_);
}

} // namespace Projectapi
