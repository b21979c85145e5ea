#pragma once

#include "PackedTexts.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace Projectapi {

// The companies that a company answer offers: (company id, company name) text pairs in the
// service's order. All texts sit in one block, so that a list of a million companies takes
// little more memory than the answer's own text.
class ProjectsList {
public:
    using Company = std::pair<std::string_view, std::string_view>; // {id, name}

    ProjectsList() = default;
    ProjectsList(std::initializer_list<std::pair<std::string, std::string>> companies);

    void Reserve(std::size_t companies, std::size_t textBytes);
    void Add(std::string_view id, std::string_view name);

    std::size_t size() const { return texts_.size() / 2; }
    bool empty() const { return texts_.empty(); }
    std::string_view Id(std::size_t index) const { return texts_[2 * index]; }
    std::string_view Name(std::size_t index) const { return texts_[2 * index + 1]; }
    Company operator[](std::size_t index) const { return {Id(index), Name(index)}; }

    class Iterator {
    public:
        Iterator(const ProjectsList& list, std::size_t index) : list_(&list), index_(index) {}
        Company operator*() const { return (*list_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const Iterator& other) const = default;

    private:
        const ProjectsList* list_;
        std::size_t index_;
    };
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, size()}; }

    bool operator==(const ProjectsList& other) const = default;

private:
    PackedTexts texts_; // each company's id, then its name
};

} // namespace Projectapi
