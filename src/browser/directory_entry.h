#pragma once

#include <QList>
#include <QString>

namespace tavrin {

// One listed entry: its full path and whether it is a folder (links followed).
struct DirectoryEntry
{
    QString path;
    bool isFolder = false;

    friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

} // namespace tavrin
