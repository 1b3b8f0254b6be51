#pragma once

// The size of a cell's picture: a document's first page fitted inside 80 x 60 points, drawn at 2
// pixels a point (at most 160 x 120 pixels). No Qt here: sheaf-cli draws the same picture without it.

namespace sheaf::thumbnailsize {

constexpr int pointWidth = 80;
constexpr int pointHeight = 60;
constexpr double scale = 2.0;

} // namespace sheaf::thumbnailsize
