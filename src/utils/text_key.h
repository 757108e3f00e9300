#pragma once

#include <QChar>
#include <QHashFunctions>
#include <QString>

#include <cstddef>

// A text as the key of a QHash that is filled and searched row by row on long reads (the
// transactions of a day, the cells of a document): short texts, mostly seen once, for which a
// plain multiplicative hash of the characters costs a fraction of QString's own seeded one.
// The texts come from the store and the program, so nobody chooses them to collide.
struct TextKey
{
    QString text;

    friend bool operator==(const TextKey &a, const TextKey &b) { return a.text == b.text; }
    friend size_t qHash(const TextKey &key, size_t seed) noexcept
    {
        quint64 h = quint64(seed) ^ 0xcbf29ce484222325ULL;
        for (const QChar c : key.text)
            h = (h ^ c.unicode()) * 0x100000001b3ULL;
        return size_t(h ^ (h >> 29));
    }
};
