/*
 * Looks the named message up in the loaded list and copies it over the send fields, which the
 * session turns into bytes when it prepares, so this has to run first. The options change only
 * once the message is found; a failure leaves them as they were.
 */
#include "cli/SavedMessageOption.h"

#include "common/MessageList.h"

bool ApplySavedMessage(CliOptions& options, std::string& error) {
    if (options.messageName.empty())
        return true;
    const std::string path =
        options.messagesPath.empty() ? DefaultMessagesPath() : options.messagesPath;
    CMessageList messages;
    std::string why;
    if (!messages.Load(path, why)) {
        error = "cannot read the messages file '" + path + "': " + why;
        return false;
    }
    const std::size_t found = messages.Find(options.messageName);
    if (found == CMessageList::npos) {
        error = "no saved message named '" + options.messageName + "' in " + path;
        if (messages.Count() == 0) {
            error += " (it has none)";
        } else {
            error += "; the saved messages:";
            for (const SavedMessage& m : messages.Messages())
                error += "\n  " + m.name;
        }
        return false;
    }
    const SavedMessage& message = messages.Messages()[found];
    options.haveSend = true;
    options.hexSend = message.hex;
    // Text and hex exclude each other; a text message is still encoded as --encoding says, since
    // that field is left alone.
    options.textSend = !message.hex;
    options.sendText = message.text;
    options.send.lineEnd = message.lineEnd;
    options.send.escapes = message.escapes;
    return true;
}
