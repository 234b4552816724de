/*
 * Cuts a form body into parts by searching for the boundary named in the Content-Type header.
 * parseMultipart walks from one boundary line to the next and hands the bytes between them to
 * parsePart, which separates headers from data and reads the field name and file name with
 * headerParameters. Parts found before an error stay in the caller's list, so a broken body can
 * still be inspected.
 */
#include "multipart.h"

namespace {

// The parameters after the first ';' of a header value, names in lower case; quoted values
// lose their quotes.
QList<QPair<QByteArray, QByteArray>> headerParameters(const QByteArray& value)
{
    // `form-data; name="a;b"; filename=x.png` gives (name, a;b) and (filename, x.png).
    QList<QPair<QByteArray, QByteArray>> parameters;
    qsizetype at = value.indexOf(';');
    while (at >= 0 && at < value.size()) {
        ++at;
        const qsizetype equals = value.indexOf('=', at);
        if (equals < 0)
            break;
        const QByteArray name = value.mid(at, equals - at).trimmed().toLower();
        qsizetype cursor = equals + 1;
        while (cursor < value.size() && value[cursor] == ' ')
            ++cursor;
        QByteArray parameter;
        if (cursor < value.size() && value[cursor] == '"') {
            ++cursor;
            while (cursor < value.size() && value[cursor] != '"') {
                // A backslash is dropped and the byte after it taken as it is, so \" does not end
                // the value.
                if (value[cursor] == '\\' && cursor + 1 < value.size())
                    ++cursor;
                parameter += value[cursor++];
            }
            // Searched from the closing quote on, so a semicolon inside the quotes does not split
            // the value.
            at = value.indexOf(';', cursor);
        } else {
            const qsizetype end = value.indexOf(';', cursor);
            parameter = value.mid(cursor, end < 0 ? -1 : end - cursor).trimmed();
            at = end;
        }
        parameters.append({name, parameter});
    }
    return parameters;
}

// The first match wins. Names must be asked for in lower case, as headerParameters stores them;
// `found` tells an empty value from a missing one.
QByteArray parameter(const QList<QPair<QByteArray, QByteArray>>& parameters, const QByteArray& name,
                     bool* found = nullptr)
{
    for (const auto& [key, value] : parameters) {
        if (key == name) {
            if (found)
                *found = true;
            return value;
        }
    }
    if (found)
        *found = false;
    return {};
}

bool parsePart(const QByteArray& raw, FormPart& part, QString& error)
{
    // A part that opens with an empty line has no headers, and its data starts after 2 bytes.
    // Otherwise the blank line takes 4: in "A: b\r\n\r\nxyz" headEnd is 4 and the data starts at
    // 8.
    const qsizetype headEnd = raw.startsWith("\r\n") ? 0 : raw.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        error = u"a part has no end of its headers"_qs;
        return false;
    }
    for (const QByteArray& line : raw.left(headEnd).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        const qsizetype colon = trimmed.indexOf(':');
        if (colon <= 0) {
            error = u"a part header has no name: "_qs + QString::fromUtf8(trimmed);
            return false;
        }
        part.headers.append({trimmed.left(colon).trimmed(), trimmed.mid(colon + 1).trimmed()});
    }
    part.data = raw.mid(headEnd == 0 ? 2 : headEnd + 4);
    for (const auto& [name, value] : part.headers) {
        if (name.compare("Content-Disposition", Qt::CaseInsensitive) == 0) {
            const auto parameters = headerParameters(value);
            part.name = parameter(parameters, "name");
            part.fileName = parameter(parameters, "filename", &part.hasFileName);
        } else if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
            part.contentType = value;
        }
    }
    return true;
}

} // namespace

bool parseMultipart(const QByteArray& body, const QByteArray& contentTypeHeader, QList<FormPart>& parts, QString& error)
{
    if (!contentTypeHeader.trimmed().toLower().startsWith("multipart/form-data")) {
        error = u"the request is not multipart/form-data"_qs;
        return false;
    }
    const QByteArray boundary = parameter(headerParameters(contentTypeHeader), "boundary");
    if (boundary.isEmpty()) {
        error = u"the Content-Type header names no boundary"_qs;
        return false;
    }
    const QByteArray delimiter = "--" + boundary;
    const QByteArray lineAndDelimiter = "\r\n" + delimiter;
    // The first boundary either opens the body or follows a line break; anything in front of it is
    // skipped.
    qsizetype at = body.startsWith(delimiter) ? 0 : body.indexOf(lineAndDelimiter);
    if (at < 0) {
        error = u"the body holds no boundary"_qs;
        return false;
    }
    at += body.startsWith(delimiter) ? delimiter.size() : delimiter.size() + 2;
    for (;;) {
        // Two dashes after a boundary mark the last one, and whatever follows is ignored.
        if (body.mid(at, 2) == "--")
            return true;
        while (at < body.size() && (body[at] == ' ' || body[at] == '\t'))
            ++at;
        if (body.mid(at, 2) != "\r\n") {
            error = u"a boundary line does not end with CRLF"_qs;
            return false;
        }
        at += 2;
        // The CRLF before a boundary belongs to the boundary, not to the data. With boundary B,
        // "--B\r\n\r\nhi\r\n--B--" gives at = 5 and next = 9, so the part is "\r\nhi" and its data
        // "hi"; `at` then moves to 14, the closing dashes.
        const qsizetype next = body.indexOf(lineAndDelimiter, at);
        if (next < 0) {
            error = u"the body has no closing boundary"_qs;
            return false;
        }
        FormPart part;
        if (!parsePart(body.mid(at, next - at), part, error))
            return false;
        parts.append(part);
        at = next + 2 + delimiter.size();
    }
}
