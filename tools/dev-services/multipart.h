#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One part of a multipart/form-data body as it arrived.
struct FormPart
{
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray name; // of Content-Disposition
    QByteArray fileName; // of Content-Disposition, as sent
    bool hasFileName = false;
    QByteArray contentType;
    QByteArray data;
};

// Splits a multipart/form-data body by the boundary of its Content-Type header. Returns
// false with `error` set when the framing does not follow the standard.
bool parseMultipart(const QByteArray& body, const QByteArray& contentTypeHeader, QList<FormPart>& parts,
                    QString& error);
