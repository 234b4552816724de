/*
 * Parses arbitrary bytes as an upload reply and aborts if any outcome but uploaded carries names.
 */
#include "account/upload_client.h"
#include "fuzz_input.h"

TAVRIN_FUZZ_ENTRY(uploadReply)
{
    const tavrin::UploadOutcome outcome = tavrin::parseUploadReply(tavrin::fuzz::bytes(data, size));
    if (outcome.kind != tavrin::UploadOutcome::Kind::uploaded)
        tavrin::fuzz::check(outcome.names.isEmpty(), "names only on success");
    return 0;
}
