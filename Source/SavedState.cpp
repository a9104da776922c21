/*
 * Turns a saved block into a list of id and number pairs, or into nothing when a check fails. The
 * block's header and UTF-8 are checked first, then a Reader walks the text once from front to back
 * with a single cursor, p. Most helpers advance p and report failure by returning false, and each
 * caller passes that straight up, so a half-read list is not returned. Names and attribute values
 * stay views into the caller's block until a PARAM is accepted, so the block must stay alive and
 * unchanged during the call.
 */
#include "SavedState.h"

#include <cstring>

namespace SavedState
{
    namespace
    {
        // The constant is compared after a little-endian read, so the bytes in memory are 56 43 32
        // 21 hex, which spell the text in that order on any machine.
        constexpr juce::uint32 blockMagic = 0x21324356;   // "VC2!"
        constexpr int maxNumberLength = 40;

        bool isSpace (char c) noexcept           { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
        bool isDigit (char c) noexcept           { return c >= '0' && c <= '9'; }
        // Since '!' and '?' cannot start a name, a DOCTYPE, a CDATA section or a processing
        // instruction met among the elements fails in readName and refuses the block.
        bool isNameStart (char c) noexcept       { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
        bool isNameChar (char c) noexcept        { return isNameStart (c) || isDigit (c) || c == '-' || c == '.'; }

        // A plain decimal number as JUCE writes one: no "nan", "inf", hex or long exponent, so
        // that JUCE's reader of it cannot overflow.
        bool isPlainNumber (std::string_view text) noexcept
        {
            // The length is limited before the scan, so a long run of digits is refused whatever
            // its value.
            if (text.empty() || text.size() > (size_t) maxNumberLength)
                return false;

            size_t i = 0, mantissaDigits = 0;

            if (text[i] == '-' || text[i] == '+')
                ++i;

            // Digits on both sides of the point share one count, so "5." and ".5" pass while "."
            // and "-" have none and are refused. For "-12.5e-3" the count is 3, the exponent has
            // one digit, and i ends at 8, the text's size.
            for (; i < text.size() && isDigit (text[i]); ++i) ++mantissaDigits;

            if (i < text.size() && text[i] == '.')
                for (++i; i < text.size() && isDigit (text[i]); ++i) ++mantissaDigits;

            if (mantissaDigits == 0)
                return false;

            if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
            {
                ++i;

                if (i < text.size() && (text[i] == '-' || text[i] == '+'))
                    ++i;

                size_t exponentDigits = 0;
                for (; i < text.size() && isDigit (text[i]); ++i) ++exponentDigits;

                // "1e" has no exponent digits and "1e1000" has four, so both are refused. "1e999"
                // passes here although a double cannot hold it; take() checks the converted value
                // for that.
                if (exponentDigits == 0 || exponentDigits > 3)
                    return false;
            }

            // Anything left over, such as the "x" of "1.5x" or a trailing space, makes the number
            // invalid.
            return i == text.size();
        }

        // Both views point into the block's text and own nothing.
        struct Attribute { std::string_view name, value; };

        // A small, strict reader of the XML subset the plug-in writes. It never recurses and
        // never reads past `end`.
        class Reader
        {
        public:
            // The text is the half-open range from start to end and needs no terminating NUL. A
            // reader serves one document, since p, the values and the seen ids are not reset.
            Reader (const char* start, const char* endIn) : p (start), end (endIn) {}

            std::optional<std::vector<Value>> readDocument()
            {
                if (! skipDeclaration())
                    return std::nullopt;

                // Comments and white space may stand before and after the root, but nothing may
                // precede the declaration, not even a space.
                skipMisc();

                if (! readElements())
                    return std::nullopt;

                skipMisc();

                // Both tests are needed: an unclosed comment after the root leaves p at end, so ok
                // alone tells it from a proper finish, while stray text after the root leaves ok
                // true and p short of end.
                if (! ok || p != end)
                    return std::nullopt;

                // A member is not moved implicitly on return; without std::move the whole list
                // would be copied.
                return std::move (values);
            }

        private:
            const char* p;
            const char* end;
            // Cleared by an unclosed comment, because skipComment's false also means that there
            // was no comment to skip.
            bool ok = true;
            std::vector<Value> values;
            // Holds ids of PARAMs without a value too, so it can be longer than the list of
            // values.
            juce::StringArray seenIds;

            bool startsWith (const char* s) const noexcept
            {
                const auto n = std::strlen (s);
                // The length test comes first and keeps memcmp from reading beyond end.
                return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
            }

            void skipSpace() noexcept { while (p < end && isSpace (*p)) ++p; }

            bool skipComment() noexcept
            {
                if (! startsWith ("<!--"))
                    return false;

                // The search starts after the four opening characters, so the dashes of "<!-->" do
                // not count as its own close.
                for (p += 4; p < end; ++p)
                    if (startsWith ("-->"))
                    {
                        p += 3;
                        return true;
                    }

                ok = false;
                return false;
            }

            void skipMisc() noexcept
            {
                // Each turn takes white space and one comment, so any mix of the two is passed. It
                // ends because a skipped comment has moved p forward.
                for (;;)
                {
                    skipSpace();

                    if (! skipComment())
                        return;
                }
            }

            bool readName (std::string_view& name) noexcept
            {
                if (p >= end || ! isNameStart (*p))
                    return false;

                const auto* start = p;
                while (p < end && isNameChar (*p)) ++p;
                // The view excludes the character that stopped the scan; p is left on it for the
                // caller to judge.
                name = { start, (size_t) (p - start) };
                return true;
            }

            // Text without markup: '&' only as a short entity reference.
            bool isPlainText (const char* from, const char* to) const noexcept
            {
                for (auto* c = from; c < to; ++c)
                {
                    if (*c == '<' || *c == 0)
                        return false;

                    if (*c == '&')
                    {
                        auto* semicolon = c + 1;
                        // At most ten characters may stand between '&' and ';'. For "&amp;" the
                        // scan stops four places after '&', on the semicolon. "&;" is refused as
                        // empty, and a bare '&' followed by a space fails because the space is no
                        // name character. References are checked for form, not decoded.
                        while (semicolon < to && semicolon - c <= 10 && (isNameChar (*semicolon) || *semicolon == '#'))
                            ++semicolon;

                        if (semicolon >= to || *semicolon != ';' || semicolon == c + 1)
                            return false;

                        // The loop's own ++c then steps past the semicolon.
                        c = semicolon;
                    }
                }

                return true;
            }

            // Reads `name="value"` pairs up to the tag's end, refusing a repeated name. A
            // declaration ends at "?>", an element at ">" or "/>".
            bool readAttributes (std::vector<Attribute>& attributes, bool declaration)
            {
                // On success p is left on the closing characters, because the caller must still
                // see which form closed the tag and skip it.
                const auto atClose = [&] { return declaration ? startsWith ("?>") : (startsWith (">") || startsWith ("/>")); };

                for (;;)
                {
                    const auto* before = p;
                    skipSpace();

                    if (atClose())
                        return true;

                    std::string_view name;

                    // If p has not moved since the last turn there was no space before this name,
                    // so a="1"b="2" is refused.
                    if (p == before || ! readName (name))
                        return false;

                    skipSpace();

                    if (p >= end || *p++ != '=')
                        return false;

                    skipSpace();

                    if (p >= end || (*p != '"' && *p != '\''))
                        return false;

                    // The value ends at the same kind of quote that opened it, so the other kind
                    // may appear inside.
                    const char quote = *p++;
                    const auto* valueStart = p;
                    while (p < end && *p != quote) ++p;

                    if (p >= end || ! isPlainText (valueStart, p))
                        return false;

                    // The earlier names are searched one by one, which suits the few attributes of
                    // a tag; a second "value" would otherwise leave it open which one counts.
                    for (const auto& a : attributes)
                        if (a.name == name)
                            return false;

                    attributes.push_back ({ name, { valueStart, (size_t) (p - valueStart) } });
                    ++p;
                }
            }

            bool skipDeclaration()
            {
                // The size test covers the read of p[5]. The space demanded there tells "<?xml "
                // from a longer name such as "<?xml-stylesheet".
                if (! startsWith ("<?xml") || end - p < 6 || ! isSpace (p[5]))
                    return false;

                // Leaves p on the space, which readAttributes needs before the first name. The
                // attributes found are checked for form and then dropped.
                p += 5;
                std::vector<Attribute> attributes;

                if (! readAttributes (attributes, true))
                    return false;

                p += 2;
                return true;
            }

            // Elements are read with an explicit stack of open names, so depth costs no stack.
            bool readElements()
            {
                // The innermost open element is at the back, and the size is the depth of the next
                // element: 0 for the root, 1 for its children.
                std::vector<std::string_view> open;

                // The body runs before the test because the stack is empty at the start. A
                // self-closed root leaves it empty as well and ends the loop after one turn.
                do
                {
                    if (p >= end || *p != '<')
                        return false;

                    if (startsWith ("</"))
                    {
                        p += 2;
                        std::string_view name;

                        // A closing tag must match the innermost open name exactly, including
                        // letter case, so crossed tags are refused.
                        if (open.empty() || ! readName (name) || name != open.back())
                            return false;

                        skipSpace();

                        if (p >= end || *p++ != '>')
                            return false;

                        open.pop_back();
                    }
                    else if (startsWith ("<!--"))
                    {
                        if (open.empty() || ! skipComment())
                            return false;
                    }
                    else
                    {
                        ++p;
                        std::string_view name;
                        std::vector<Attribute> attributes;

                        if (! readName (name) || ! readAttributes (attributes, false))
                            return false;

                        const bool empty = startsWith ("/>");
                        p += empty ? 2 : 1;

                        // Called before the element is pushed, so the size passed is the number of
                        // its ancestors.
                        if (! take (name, attributes, (int) open.size()))
                            return false;

                        if (! empty)
                        {
                            // With maxDepth at 16, a further opening tag is refused once 16
                            // elements are open; a self-closed one is not pushed and still passes.
                            if ((int) open.size() + 1 > maxDepth)
                                return false;

                            open.push_back (name);
                        }
                    }

                    // Text between tags.
                    const auto* textStart = p;
                    while (p < end && *p != '<') ++p;

                    // Once the root is closed, p goes back to where the text began, so that
                    // readDocument can hold what follows to its stricter rule of spaces and
                    // comments.
                    if (! open.empty() && ! isPlainText (textStart, p))
                        return false;

                    if (open.empty())
                        p = textStart;
                }
                while (! open.empty());

                return true;
            }

            // Checks the root and collects the PARAM children's values.
            bool take (std::string_view name, const std::vector<Attribute>& attributes, int depth)
            {
                const auto tag = juce::String::fromUTF8 (name.data(), (int) name.size());

                if (depth == 0)
                    return tag.equalsIgnoreCase ("Parameters");

                // A PARAM nested deeper, or a tag spelled "param", counts as an extra and is
                // passed over without a look at its attributes.
                if (depth != 1 || tag != "PARAM")
                    return true;

                const Attribute* id = nullptr;
                const Attribute* value = nullptr;

                for (const auto& a : attributes)
                {
                    if (a.name == "id")    id = &a;
                    if (a.name == "value") value = &a;
                }

                if (id == nullptr)
                    return false;

                const auto idText = juce::String::fromUTF8 (id->value.data(), (int) id->value.size());

                // Checked before the value is looked at, so an id given once without a value and
                // once with one is also refused.
                if (seenIds.contains (idText))
                    return false;

                seenIds.add (idText);

                // JUCE writes a PARAM without a value for a parameter it has not flushed yet:
                // nothing to restore for it.
                if (value == nullptr)
                    return true;

                if (! isPlainNumber (value->value))
                    return false;

                const auto number = juce::String::fromUTF8 (value->value.data(), (int) value->value.size()).getDoubleValue();

                // Catches numbers of valid form that are too large for a double, such as "1e999".
                if (! std::isfinite (number))
                    return false;

                values.push_back ({ idText, number });
                return true;
            }
        };
    }

    std::optional<std::vector<Value>> read (const void* data, int sizeInBytes)
    {
        // The size is checked first because the next reads touch the eight header bytes; a block
        // needs at least one byte of text after them.
        if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maxBlockBytes)
            return std::nullopt;

        if (juce::ByteOrder::littleEndianInt (data) != blockMagic)
            return std::nullopt;

        // A stored length above the int range turns negative in the cast and is refused with zero.
        const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        if (length <= 0)
            return std::nullopt;

        // A length beyond the block is read up to the block's end; the text ends at a NUL.
        const auto* text = static_cast<const char*> (data) + 8;
        // A block of 108 bytes that claims 500 gives min(500, 100), so 100 bytes are searched for
        // the NUL.
        const auto available = (size_t) juce::jmin (length, sizeInBytes - 8);
        const auto* nul = static_cast<const char*> (std::memchr (text, 0, available));
        const auto* end = nul != nullptr ? nul : text + available;

        // Checked over the whole text before any part of it is turned into a juce::String.
        if (! juce::CharPointer_UTF8::isValidString (text, (int) (end - text)))
            return std::nullopt;

        return Reader (text, end).readDocument();
    }
}
