#pragma once

#include <QString>
#include <exception>
#include <string>

namespace tavrin {

// A failure that an operation catches and reports as "fixed text: " + description().
// Core functions throw it; operations catch it at their guard.
class Failure : public std::exception
{
public:
    explicit Failure(QString description)
        : m_description(std::move(description))
        , m_utf8(m_description.toStdString())
    {
    }

    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_description;
    std::string m_utf8;
};

} // namespace tavrin
