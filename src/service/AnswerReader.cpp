/*
 * Parses one HTTP/1.x answer from a byte stream whose reads may end at any point. ReadHead must
 * run before ReadBody, because it records the status and the framing by which ReadBody picks its
 * way: no body, chunks, a fixed length or everything up to the end of the stream. All of them draw
 * on buffer_, where position_ marks the first unconsumed byte and FillBuffer adds more, so bytes
 * received along with the head are still there for the body. Lines, heads and bodies are bounded
 * in size, and a breach throws.
 */
#include "AnswerReader.h"

#include "AsciiText.h"
#include "RequestBounds.h"
#include "ServiceError.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace Projectapi {

namespace {

constexpr std::size_t kReadSize = 64 * 1024;
constexpr std::size_t kMaxHeadBytes = 1024 * 1024;
constexpr std::size_t kMaxChunkLine = 64 * 1024;

ServiceError HttpFailure(std::string message) {
    return ServiceError(FailureKind::EHTTPClient, std::move(message));
}

ServiceError ReadFailure() {
    return HttpFailure("Error reading data from socket");
}

ServiceError TooLarge() {
    return HttpFailure("Answer too large: more than " + std::to_string(kMaxAnswerBytes) + " bytes");
}

// Refused before a byte of it is read or reserved, whatever a header or chunk line claims.
void CheckRoom(const std::string& body, std::uint64_t more) {
    // body never exceeds the bound, so this subtraction cannot wrap, whereas adding a huge claimed
    // size to body.size() could.
    if (more > kMaxAnswerBytes - body.size())
        throw TooLarge();
}

// A body of unknown length grows once past a first read's worth, straight to the bound: reserved
// address space takes memory only as the bytes arrive, while doubling would leave the body's last
// copy and its twice-as-large successor side by side near the end.
void MakeRoom(std::string& body, std::uint64_t more) {
    CheckRoom(body, more);
    const std::size_t needed = body.size() + static_cast<std::size_t>(more);
    if (needed <= body.capacity())
        return;
    // With kReadSize at 65536, a body needing 60000 bytes reserves 65536, and one that comes to
    // need 70000 reserves the full bound.
    body.reserve(needed <= kReadSize ? kReadSize : kMaxAnswerBytes);
}

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// from_chars accepts a minus sign for a signed number, so callers use this to refuse "-200"; empty
// text fails as well.
bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// These statuses end with the head whatever their headers say: a 304 may state the length of a
// body it does not send, and reading on would wait for it.
bool HasNoBody(int status) {
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

} // namespace

// The source is held by reference and must outlive the reader.
AnswerReader::AnswerReader(ByteSource& source) : source_(source), readBuffer_(kReadSize, '\0') {}

bool AnswerReader::FillBuffer() {
    // Dropping consumed bytes shifts the rest to the front, so an index into buffer_ taken before
    // this call is no longer valid.
    buffer_.erase(0, position_);
    position_ = 0;
    const std::size_t received = source_.ReadSome(readBuffer_.data(), readBuffer_.size());
    buffer_.append(readBuffer_.data(), received);
    return received > 0;
}

// The line comes back without its LF and without one CR before it, so bare LF endings work too. A
// stream that ends before the LF is a failure, even if part of a line arrived.
std::string AnswerReader::ReadLine(std::size_t maxLength, const char* tooLong) {
    std::size_t searchFrom = 0;
    for (;;) {
        const auto end = buffer_.find('\n', position_ + searchFrom);
        if (end != std::string::npos) {
            if (end - position_ > maxLength)
                throw HttpFailure(tooLong);
            std::string line = buffer_.substr(position_, end - position_);
            position_ = end + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        // Kept relative to position_, since FillBuffer moves the data. After "HTTP/1" the search
        // resumes at offset 6 and does not scan those bytes again.
        searchFrom = buffer_.size() - position_;
        // Checked before more is read, so a line that never ends cannot grow the buffer without
        // limit.
        if (searchFrom > maxLength)
            throw HttpFailure(tooLong);
        if (!FillBuffer())
            throw ReadFailure();
    }
}

std::string AnswerReader::ReadHeadLine() {
    // Each line may use just what earlier lines left of the total. The count can pass the limit by
    // one, as the LF is added after the check, and min keeps the subtraction from wrapping.
    std::string line =
        ReadLine(kMaxHeadBytes - std::min(headBytes_, kMaxHeadBytes), "Response header too large");
    headBytes_ += line.size() + 1;
    return line;
}

void AnswerReader::ParseStatusLine(const std::string& line) {
    const auto versionEnd = line.find(' ');
    const std::string version = line.substr(0, versionEnd);
    if (version.rfind("HTTP/", 0) != 0)
        throw HttpFailure("Invalid protocol version in response: \"" + Upper(version) + "\"");
    std::string code;
    if (versionEnd != std::string::npos) {
        const auto codeStart = line.find_first_not_of(' ', versionEnd);
        // In "HTTP/1.1 200 OK" the code starts at 9 and the next space is at 12, giving "200".
        // Without a reason phrase find returns npos, and substr stops at the end of the line.
        if (codeStart != std::string::npos)
            code = line.substr(codeStart, line.find(' ', codeStart) - codeStart);
    }
    int status = 0;
    auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), status);
    if (!AllDigits(code) || ec != std::errc{} || end != code.data() + code.size())
        throw HttpFailure("Invalid response status code: " + code);
    status_ = status;
}

void AnswerReader::ParseHeader(const std::string& line) {
    const auto colon = line.find(':');
    if (colon == std::string::npos)
        return;
    const std::string name = AsciiLower(Trimmed(std::string_view(line).substr(0, colon)));
    const std::string value = Trimmed(std::string_view(line).substr(colon + 1));
    if (name == "transfer-encoding") {
        // The last coding listed is the outermost and decides the framing: "gzip, chunked" is read
        // as chunks.
        const auto lastComma = value.rfind(',');
        const std::string lastCoding = AsciiLower(
            Trimmed(lastComma == std::string::npos ? value : std::string_view(value).substr(lastComma + 1)));
        chunked_ = lastCoding == "chunked";
        // A coding other than chunked leaves the end of the stream as the only frame.
        contentLength_.reset();
        // Transfer-Encoding overrides Content-Length in either order: a length already seen was
        // just dropped, and this flag makes later ones ignored.
        transferCoded_ = true;
    } else if (name == "content-length" && !transferCoded_) {
        std::uint64_t length = 0;
        // A repeated header is accepted if the number is the same; two different lengths would
        // leave the end of the body ambiguous.
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
        if (!AllDigits(value) || ec != std::errc{} || end != value.data() + value.size() ||
            (contentLength_ && *contentLength_ != length))
            throw HttpFailure("Invalid Content-Length in response: " + value);
        contentLength_ = length;
    }
}

int AnswerReader::ReadHead() {
    do {
        // Each interim answer has a head of its own, so nothing from it may carry over into the
        // next.
        status_ = 0;
        chunked_ = false;
        transferCoded_ = false;
        contentLength_.reset();
        headBytes_ = 0;
        std::string line = ReadHeadLine();
        ParseStatusLine(line);
        while (!(line = ReadHeadLine()).empty())
            ParseHeader(line);
    } while (status_ >= 100 && status_ < 200 && status_ != 101);
    return status_;
}

std::string AnswerReader::ReadBody() {
    if (HasNoBody(status_))
        return {};
    if (chunked_)
        return ReadChunked();
    if (contentLength_) {
        std::string body;
        // Must come before the reserve, which would otherwise request whatever size the header
        // claims.
        CheckRoom(body, *contentLength_);
        // Reserved address space; memory is only taken as the bytes arrive.
        body.reserve(static_cast<std::size_t>(*contentLength_));
        AppendExactly(body, static_cast<std::size_t>(*contentLength_));
        return body;
    }
    return ReadToEnd();
}

// Takes what is buffered first: with 10 bytes waiting and 25 wanted, it appends 10 and refills for
// the other 15. Bytes past length stay in buffer_ for the next reader, and a stream that ends
// early throws.
void AnswerReader::AppendExactly(std::string& body, std::size_t length) {
    for (;;) {
        const std::size_t take = std::min(buffer_.size() - position_, length);
        body.append(buffer_, position_, take);
        position_ += take;
        length -= take;
        if (length == 0)
            return;
        if (!FillBuffer())
            throw ReadFailure();
    }
}

std::string AnswerReader::ReadChunked() {
    std::string body;
    for (;;) {
        const std::string line = ReadLine(kMaxChunkLine, "Chunk line end missing");
        const auto digitsEnd =
            std::find_if_not(line.begin(), line.end(), [](unsigned char c) { return std::isxdigit(c); });
        const std::string_view digits(line.data(), static_cast<std::size_t>(digitsEnd - line.begin()));
        const std::string rest = Trimmed(std::string_view(line).substr(digits.size()));
        // "1A;name=x" splits into the digits "1A", 26 bytes, and an extension that is ignored.
        // Other text after the digits is refused.
        if (digits.empty() || !(rest.empty() || rest.front() == ';'))
            throw HttpFailure("Chunk line end missing");
        std::uint64_t size = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
        // The digits are known to be hexadecimal, so this fails when the size does not fit in 64
        // bits.
        if (ec != std::errc{} || end != digits.data() + digits.size())
            throw HttpFailure("Chunk too big");
        if (size == 0)
            break;
        MakeRoom(body, size);
        AppendExactly(body, static_cast<std::size_t>(size));
        // The CRLF after the data may be split between two reads, so both bytes must be present
        // before they are compared.
        while (buffer_.size() - position_ < 2)
            if (!FillBuffer())
                throw ReadFailure();
        if (buffer_.compare(position_, 2, "\r\n") != 0)
            throw HttpFailure("Chunk line end missing");
        position_ += 2;
    }
    // Trailer fields carry nothing the program reads.
    headBytes_ = 0;
    // Reading up to the empty line consumes the trailer; the count was reset, so it has the whole
    // head limit to itself.
    while (!ReadHeadLine().empty()) {
    }
    return body;
}

std::string AnswerReader::ReadToEnd() {
    std::string body;
    do {
        // The first pass takes the bytes that arrived with the head, before the source is read
        // again.
        MakeRoom(body, buffer_.size() - position_);
        body.append(buffer_, position_);
        position_ = buffer_.size();
    } while (FillBuffer());
    return body;
}

} // namespace Projectapi
