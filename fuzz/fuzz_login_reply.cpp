#include "account/login_client.h"
#include "fuzz_input.h"

// The first line of the input is the Content-Type header, the rest the reply body.
TAVRIN_FUZZ_ENTRY(loginReply)
{
    const QByteArray input = tavrin::fuzz::bytes(data, size);
    const qsizetype newline = input.indexOf('\n');
    const QByteArray header = newline < 0 ? QByteArray() : input.left(newline);
    const QByteArray body = newline < 0 ? input : input.mid(newline + 1);
    QString logged;
    (void)tavrin::parseLoginReply(body, header, &logged);
    (void)tavrin::parseLoginReply(input, QByteArrayView());
    return 0;
}
