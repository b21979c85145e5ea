#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Projectapi {

// Where an answer's bytes come from: the TLS connection, or memory in the fuzz target.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads at least one byte; returns 0 at the end of the stream. Failures throw ServiceError.
    virtual std::size_t ReadSome(char* data, std::size_t size) = 0;
};

// Reads one HTTP/1.x answer: the status line and headers first, so that a caller can refuse a
// status before the body arrives, then the body framed by Content-Length, the chunked coding or
// the end of the stream. A body over kMaxAnswerBytes is refused. Failures are ServiceErrors of
// kind "EHTTPClient".
class AnswerReader {
public:
    explicit AnswerReader(ByteSource& source);

    // Returns the status code; interim 1xx answers are skipped.
    int ReadHead();
    std::string ReadBody();

private:
    bool FillBuffer();
    std::string ReadLine(std::size_t maxLength, const char* tooLong);
    std::string ReadHeadLine();
    void ParseStatusLine(const std::string& line);
    void ParseHeader(const std::string& line);
    void AppendExactly(std::string& body, std::size_t length);
    std::string ReadChunked();
    std::string ReadToEnd();

    ByteSource& source_;
    std::string buffer_;     // received, not yet consumed from position_ on
    std::string readBuffer_; // what one read of the source may fill
    std::size_t position_ = 0;
    std::size_t headBytes_ = 0;
    int status_ = 0;
    bool chunked_ = false;
    bool transferCoded_ = false;
    std::optional<std::uint64_t> contentLength_;
};

} // namespace Projectapi
