/*
 * Builds the whole message once, in the constructor, so that message() and what() only return
 * stored text.
 */
#include "engine/Error.h"

#include "engine/Messages.h"

namespace mirolan::engine {

Error::Error(Verb verb, std::string path, std::string reason)
    : mVerb(verb), mPath(std::move(path)), mReason(std::move(reason))
{
    // The parameters have been moved from by now, so the body reads only the members.
    if (mVerb == Verb::None) {
        mMessage = mReason;
        return;
    }
    mMessage.append(verbText(mVerb)).append(" ").append(displayPath(mPath)).append(": ").append(mReason);
}

Error Error::internal(std::string_view what)
{
    return Error(std::string("Внутренняя ошибка: ").append(what));
}

} // namespace mirolan::engine
