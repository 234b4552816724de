#pragma once

#include <QByteArray>
#include <QJsonDocument>

namespace tavrin {

// QJsonDocument::fromJson, except that a U+FEFF written as its UTF-8 bytes at the start of a
// string is kept: Qt's parser drops it there, so a rule "\uFEFFAcme" that Qt itself wrote out
// would come back as "Acme" and then replace every plain "Acme". Such bytes inside strings
// are handed to the parser as the escape \ufeff, which it keeps.
QJsonDocument parseJson(const QByteArray& bytes, QJsonParseError* error);

} // namespace tavrin
