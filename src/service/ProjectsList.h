#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

    std::size_t size() const { return ends_.size() / 2; }
    bool empty() const { return ends_.empty(); }
    std::string_view Id(std::size_t index) const { return Text(2 * index); }
    std::string_view Name(std::size_t index) const { return Text(2 * index + 1); }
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
    std::string_view Text(std::size_t at) const {
        const std::size_t from = at == 0 ? 0 : ends_[at - 1];
        return std::string_view(text_).substr(from, ends_[at] - from);
    }

    std::string text_;
    std::vector<std::uint32_t> ends_; // where each id and each name ends in text_
};

} // namespace Projectapi
