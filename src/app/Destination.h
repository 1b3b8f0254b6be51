#pragma once

#include <QString>

#include <optional>

namespace sheaf {

// Where the application opens. The raw values are what a deep link carries.
enum class Destination { importFile, importPhoto, home };

QString rawValue(Destination destination);
// The destination of a raw value; none for a text that matches no case.
std::optional<Destination> destinationFromRawValue(const QString& raw);

} // namespace sheaf
