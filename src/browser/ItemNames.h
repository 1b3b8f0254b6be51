#pragma once

// The names the browser's prompts hand to the library: what the user typed, made into the name an
// item gets (trimmed; a document's typed ".pdf" not doubled), and what is wrong with a name that no
// item can have, told in a message of its own rather than as a name already taken.

#include <QString>

#include <optional>

namespace sheaf::itemNames {

// The longest name, in bytes, that the file system keeps for one item.
inline constexpr int maximumNameBytes = 255;

inline constexpr const char* emptyName = "Enter a name";
inline constexpr const char* dotName = "The names “.” and “..” are reserved. Please choose another name.";
inline constexpr const char* slashName = "A name cannot contain “/”. Please choose another name.";
inline constexpr const char* longName = "This name is too long. Please choose a shorter name.";

// The typed name of a new folder, or of a folder being renamed: white space and line breaks trimmed
// from both ends.
QString folderName(const QString& typed);
// The base name of a document being renamed (the ".pdf" is added to it): trimmed, without a typed
// trailing ".pdf" in any case ("report.PDF" is "report"), unless nothing else is left.
QString documentBaseName(const QString& typed);

// Why name (already trimmed) cannot be an item's name, as a message key; none when it can.
// extension is what the file's name gets after it ("pdf" for a document, empty for a folder).
std::optional<const char*> problem(const QString& name, const QString& extension = {});

} // namespace sheaf::itemNames
