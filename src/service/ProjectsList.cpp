#include "ProjectsList.h"

namespace Projectapi {

ProjectsList::ProjectsList(std::initializer_list<std::pair<std::string, std::string>> companies) {
    for (const auto& [id, name] : companies)
        Add(id, name);
}

void ProjectsList::Reserve(std::size_t companies, std::size_t textBytes) {
    ends_.reserve(2 * companies);
    text_.reserve(textBytes);
}

void ProjectsList::Add(std::string_view id, std::string_view name) {
    // An answer is at most a few dozen MiB, far below what the offsets can count.
    text_ += id;
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    text_ += name;
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
}

} // namespace Projectapi
