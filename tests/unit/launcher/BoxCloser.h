#pragma once

#include <QString>
#include <functional>

// Closes every message box shortly after it appears (also boxes shown before any event loop
// runs, since a box runs its own loop) and reports its title and text.
void startBoxCloser(std::function<void(const QString& title, const QString& text)> seen);
