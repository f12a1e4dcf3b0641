// How a window built around one grid grows: the grid takes what the window
// gains over its design size, and the controls around it keep their distance
// from the right edge, the bottom edge or both. Below the design size
// nothing moves. The distances are taken once, at load, from the design
// layout (twips).
#pragma once

#include "platform/forms/Units.h"

#include <QWidget>

#include <initializer_list>
#include <vector>

class GridStretch {
public:
    enum Edges { Right = 1, Bottom = 2, RightAndBottom = Right | Bottom };
    struct Follower {
        QWidget* control;
        Edges edges;
    };

    // Takes the grid's margins and each follower's distances from the edges
    // of a client area of the design size.
    void record(int designWidth, int designHeight, QWidget* grid, std::initializer_list<Follower> followers) {
        using namespace dz::forms;
        designWidth_ = designWidth;
        designHeight_ = designHeight;
        grid_ = grid;
        widthMargin_ = designWidth - Width(grid);
        heightMargin_ = designHeight - Height(grid);
        followers_.clear();
        for (const Follower& f : followers)
            followers_.push_back({f.control, f.edges, designWidth - Left(f.control), designHeight - Top(f.control)});
    }

    // Widens the grid and moves the right-hand followers for a client area
    // this wide; false (and nothing moved) below the design width or before
    // the layout was taken.
    bool widen(int width) const {
        using namespace dz::forms;
        if (grid_ == nullptr || width < designWidth_) return false;
        Move(grid_, Left(grid_), Top(grid_), width - widthMargin_, -1);
        for (const Placed& f : followers_)
            if (f.edges & Right) setLeft(f.control, width - f.right);
        return true;
    }

    // The same for the height and the followers held to the bottom edge.
    bool deepen(int height) const {
        using namespace dz::forms;
        if (grid_ == nullptr || height < designHeight_) return false;
        Move(grid_, Left(grid_), Top(grid_), -1, height - heightMargin_);
        for (const Placed& f : followers_)
            if (f.edges & Bottom) setTop(f.control, height - f.bottom);
        return true;
    }

private:
    struct Placed {
        QWidget* control;
        Edges edges;
        int right, bottom; // distances from the right and bottom edges
    };
    QWidget* grid_ = nullptr;
    int designWidth_ = 0, designHeight_ = 0;
    int widthMargin_ = 0, heightMargin_ = 0;
    std::vector<Placed> followers_;
};
