// The problems a reader or writer gathers to show the user when it has
// finished, one a line. A damaged file can give millions of them: the list
// keeps the first ones and only counts the rest, so its text (and the window
// that shows it) stays small whatever the file holds.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cardlowe {

class ErrorList {
public:
    // How many problems are kept word for word.
    static constexpr std::size_t kKept = 100;

    void Add(std::string problem);
    // Every problem added, kept or not.
    std::size_t Count() const { return count_; }
    bool Empty() const { return count_ == 0; }
    // The kept problems, a carriage return and line feed between lines; past
    // the kept ones a last line "… and 12,345 more"; empty when there was none.
    std::string Text() const;

private:
    std::vector<std::string> kept_;
    std::size_t count_ = 0;
};

} // namespace cardlowe
