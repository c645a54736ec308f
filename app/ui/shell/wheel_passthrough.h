#pragma once

class QAbstractScrollArea;

// Lets the wheel over a scrolling field that has reached its end in the wheel's direction scroll
// the page around it instead; while the field can still move, it keeps the wheel.
void passWheelAtEnd(QAbstractScrollArea* field);
