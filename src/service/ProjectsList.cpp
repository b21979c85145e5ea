/*
 * Stores each company as two neighbouring texts, id before name, so that company 3 is texts 6 and
 * 7.
 */
#include "ProjectsList.h"

namespace Projectapi {

ProjectsList::ProjectsList(std::initializer_list<std::pair<std::string, std::string>> companies) {
    for (const auto& [id, name] : companies)
        Add(id, name);
}

void ProjectsList::Reserve(std::size_t companies, std::size_t textBytes) {
    // Doubled because PackedTexts counts texts.
    texts_.Reserve(2 * companies, textBytes);
}

void ProjectsList::Add(std::string_view id, std::string_view name) {
    texts_.Add(id);
    texts_.Add(name);
}

} // namespace Projectapi
