#pragma once

#include "HttpsClient.h"
#include "ImportFile.h"

#include <string>

namespace Projectapi {

// Eight upper-case hexadecimal digits of a random number below FFFFFF, so always "00" first,
// then "_multipart_boundary".
std::string MakeBoundary();

// The form-data body with the one part "file": the part header, the file's bytes read from disk
// as they are sent, and the closing boundary. The part header names the file without its folders,
// in UTF-8.
class MultipartFileBody : public RequestBody {
public:
    MultipartFileBody(ImportFile& file, const std::string& boundary);

    std::string ContentType() const override;
    std::uint64_t Length() const override;
    // Fails with kind "EReadError" when the file changed while it was sent (ImportFile::ChangedSinceOpened)
    // or its size no longer matches the announced length.
    void SendTo(const std::function<void(std::string_view)>& send) override;

private:
    ImportFile& file_;
    std::string boundary_;
    std::string partHead_;
    std::string closing_;
};

} // namespace Projectapi
