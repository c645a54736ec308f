#pragma once

#include "domain/ai_cards_project.h"
#include "domain/chat_gpt_card_request.h"

#include <QByteArray>

// The fixed request whose replies the fuzzer checks, and valid inputs to start from.
namespace ai_samples {

const ChatGptCardRequest& request();
// A reply that the request accepts: the right request id and quotations from its sources.
QByteArray reply();
// A draft file with sources (one with a picture and a suggested crop) and reviewed drafts.
QByteArray draftFile();

}  // namespace ai_samples
