// Window regions: a window cut to the outline of its controls.
#pragma once

class QWidget;

namespace norvik {

// Gives window the union of its direct child widgets' rectangles (visible or not) as its
// shape, and removes its caption and borders, which lie outside that shape. A window
// without child widgets keeps its full shape.
void ShapeWindow(QWidget* window);

}  // namespace norvik
