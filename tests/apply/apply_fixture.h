#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A small project on disk that the answers of the apply tests are applied to.
class ApplyFixture
{
public:
    ApplyFixture();

    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    QByteArray bytes(const QString& relative) const;
    void write(const QString& relative, const QByteArray& bytes) const;

    static const QByteArray mainC;
    static QByteArray longC(); // "line 1" to "line 20"

private:
    QTemporaryDir m_dir;
};
