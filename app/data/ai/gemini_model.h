#pragma once

#include <QString>

// One Gemini model that can generate content for the signed-in account.
struct GeminiModel {
    QString name;         // "models/gemini-…", the path segment of the generation request
    QString displayName;  // shown in the model chooser

    bool operator==(const GeminiModel&) const = default;
};
