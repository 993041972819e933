/*
 * Holds the emoji as compile-time rows of UTF-8 text and turns them into a list of QStrings the
 * first time emojiTable() is called. filterEmoji() goes through that same list from start to end
 * for each query, so the order of the rows is also the order of its results. Adding an emoji takes
 * one new row and no other change, since the list's size is taken from the array.
 */
#include "lib/media/emoji_table.h"

namespace quillo {
namespace {

// Plain pointers to literals let the whole array be constexpr; QString members would have to be
// built at run time. The literals must reach the program as UTF-8, because emojiTable() decodes
// them with fromUtf8().
struct Row {
    // One displayed symbol, but not always one code point: the "face in clouds" row joins a face
    // and a fog sign with a zero-width joiner and ends in a variation selector. Code that cuts or
    // counts by QChar would split it.
    const char* emoji;
    // Has to be lower case, since filterEmoji() lowers only the query and a capital here would
    // never match. Word order matters as well: the query is looked up as one piece, so "happy
    // smile" finds the first row and "smile happy" does not.
    const char* keywords;
};

// Our own table: faces, hands, hearts, stars and fire, celebration, food and
// drink, animals, then travel, sport and objects.
constexpr Row kRows[] = {
    {"😀", "grinning happy smile"},
    {"😃", "smiley open mouth joy"},
    {"😂", "joy laugh tears lol"},
    {"🤣", "rolling floor laughing lol"},
    {"😁", "beaming grin happy smile teeth"},
    {"😄", "smile eyes laugh joy"},
    {"😅", "sweat smile relief nervous"},
    {"😆", "laughing squint grin"},
    {"😉", "wink flirt playful"},
    {"😊", "blush smiling happy shy"},
    {"🙂", "slightly smiling face fine"},
    {"🙃", "upside down silly"},
    {"😇", "halo angel innocent caring"},
    {"🥰", "smiling hearts adore crush"},
    {"😍", "heart eyes love crush"},
    {"🤩", "star struck excited wow"},
    {"😘", "kiss blow love"},
    {"😗", "kissing face pucker"},
    {"😚", "kissing closed eyes blush"},
    {"😋", "yum tasty delicious tongue"},
    {"😛", "tongue out playful"},
    {"😜", "winking tongue crazy joke"},
    {"🤪", "zany goofy wild"},
    {"😝", "squinting tongue silly"},
    {"🤗", "hug hugging embrace warm"},
    {"🤭", "giggle oops hand over mouth"},
    {"🤫", "shush quiet secret"},
    {"🤔", "thinking hmm wonder"},
    {"😐", "neutral face blank meh"},
    {"😑", "expressionless flat meh"},
    {"😶", "no mouth silent speechless"},
    {"😏", "smirk sly smug"},
    {"😒", "unamused bored side eye"},
    {"🙄", "eye roll whatever"},
    {"😬", "grimace awkward oops"},
    {"😔", "pensive down thoughtful"},
    {"😠", "angry mad rage mad"},
    {"😡", "pouting furious red face"},
    {"🤬", "cursing swearing symbols"},
    {"😢", "cry tear sad"},
    {"😭", "sob loudly crying bawl tears"},
    {"😤", "huff steam triumph snarl"},
    {"😱", "scream fear shock"},
    {"😶‍🌫️", "face in clouds foggy confused"},
    {"😳", "flushed embarrassed blush"},
    {"🥺", "pleading puppy eyes beg"},
    {"😴", "sleeping tired zzz"},
    {"😪", "sleepy drowsy yawn"},
    {"🤤", "drooling hungry want"},
    {"😷", "mask sick ill cold"},
    {"🤒", "thermometer fever sick"},
    {"🤕", "bandage hurt injured"},
    {"🤢", "nauseated sick gross"},
    {"🤮", "vomit puke sick"},
    {"😎", "cool sunglasses chill sharp"},
    {"🤓", "nerd geek glasses smart"},
    {"🥳", "party face celebrate birthday"},
    {"🫢", "face with open eyes hand over mouth gasp"},
    {"👋", "wave hello goodbye hi"},
    {"🤚", "raised back of hand"},
    {"🖐️", "hand splayed fingers five"},
    {"✋", "raised hand high five stop"},
    {"🖖", "vulcan salute spock"},
    {"👌", "ok hand perfect fine"},
    {"✌️", "victory peace two"},
    {"🤞", "crossed fingers luck hope"},
    {"🤟", "love you gesture rock"},
    {"🤘", "horns rock on metal"},
    {"🤙", "call me shaka hang loose"},
    {"👈", "point left backhand"},
    {"👉", "point right backhand"},
    {"👆", "point up backhand"},
    {"👇", "point down backhand"},
    {"🫵", "pointing at viewer you"},
    {"☝️", "index pointing up one"},
    {"👍", "thumbs up ok yes like good"},
    {"👎", "thumbs down no dislike bad"},
    {"✊", "raised fist power"},
    {"👊", "fist bump punch"},
    {"🤜", "right facing fist"},
    {"👏", "clap applause bravo"},
    {"🙌", "raising hands hooray praise"},
    {"🙏", "pray thanks please fold hope"},
    {"🤲", "palms up together offer"},
    {"🤝", "handshake deal agree partner"},
    {"💪", "muscle strong flex biceps arm"},
    {"🦾", "mechanical arm strong prosthetic"},
    {"💅", "nail polish manicure sassy"},
    {"🤌", "pinched fingers italian what"},
    {"🤏", "pinching hand tiny little"},
    {"🫶", "heart hands love support"},
    {"🫴", "palm up catch"},
    {"🫸", "pushing right block stop"},
    {"❤️", "red heart love like"},
    {"🧡", "orange heart love"},
    {"💛", "yellow heart love friendship"},
    {"💚", "green heart love nature"},
    {"💙", "blue heart love trust"},
    {"💜", "purple heart love"},
    {"🖤", "black heart dark love"},
    {"🤍", "white heart pure love"},
    {"🤎", "brown heart love"},
    {"💔", "broken heart sad love breakup"},
    {"❣️", "heart exclamation love"},
    {"💕", "two hearts love couple"},
    {"💞", "revolving hearts love"},
    {"💓", "beating heart love pulse"},
    {"💗", "growing heart love"},
    {"💖", "sparkling heart love"},
    {"💘", "heart with arrow cupid love"},
    {"💝", "heart gift box love present"},
    {"⭐", "star favorite rate"},
    {"🌟", "glowing star sparkle shine"},
    {"✨", "sparkles magic shiny new"},
    {"💫", "dizzy star swirl"},
    {"⚡", "lightning zap power electric"},
    {"🔥", "fire hot lit flame blaze"},
    {"💥", "boom explosion collision bang"},
    {"🎉", "party celebrate tada confetti party popper"},
    {"🎊", "confetti ball celebrate"},
    {"🎈", "balloon birthday party"},
    {"🎁", "gift present wrapped box"},
    {"🎂", "birthday cake candles"},
    {"🍰", "cake slice dessert sweet"},
    {"🍕", "pizza food slice cheese"},
    {"🍔", "burger hamburger food"},
    {"🍟", "fries chips food"},
    {"🍜", "noodles ramen soup bowl"},
    {"🍣", "sushi fish rice"},
    {"🍩", "donut doughnut sweet sugar"},
    {"☕", "coffee hot drink cafe warm"},
    {"🍺", "beer mug drink cheers"},
    {"🧋", "bubble tea boba drink milk"},
    {"🧃", "beverage box juice drink"},
    {"🐶", "dog puppy animal pet"},
    {"🐱", "cat kitten animal pet"},
    {"🐭", "mouse animal small"},
    {"🐰", "rabbit bunny animal"},
    {"🐼", "panda animal cute china"},
    {"🐻", "bear animal teddy"},
    {"🦊", "fox animal clever smart"},
    {"🐯", "tiger big cat animal"},
    {"🐸", "frog animal green"},
    {"🐵", "monkey animal primate cute"},
    {"🚀", "rocket launch space fast"},
    {"✈️", "airplane flight travel trip"},
    {"🚗", "car drive road"},
    {"🏠", "house home apartment"},
    {"⚽", "soccer ball football sport goal"},
    {"🏀", "basketball hoop sport"},
    {"🎮", "video game controller play arcade"},
    {"🎵", "music note song karaoke"},
    {"📷", "camera photo picture"},
    {"💯", "hundred perfect score ok 100"},
};

}  // namespace

// Every call returns the same list, which lives until the program's static objects are destroyed,
// so callers may hold the reference instead of copying the list.
const QList<EmojiEntry>& emojiTable()
{
    // The lambda runs once, on the first call; C++ makes other threads that arrive meanwhile wait
    // until the list is complete. Later calls only return it.
    static const QList<EmojiEntry> table = [] {
        QList<EmojiEntry> entries;
        // The final size is known, so the appends below do not have to grow the storage again.
        entries.reserve(std::size(kRows));
        for (const Row& row : kRows)
            entries.append(EmojiEntry{QString::fromUtf8(row.emoji), QString::fromUtf8(row.keywords)});
        return entries;
    }();
    return table;
}

// The scan visits the whole table on each call and keeps no state between calls, so a shorter
// query simply brings rows back.
QStringList filterEmoji(const QString& query)
{
    // Only the ends are trimmed: " Fire " becomes "fire" and matches, but two spaces between words
    // stay and match nothing, as the rows use single ones.
    const QString q = query.trimmed().toLower();
    QStringList shown;
    for (const EmojiEntry& entry : emojiTable()) {
        // Matches inside words too: "hi" finds the waving hand by its own keyword and also the
        // thinking face, through "thinking". A row is added once even if the query occurs in it
        // twice, as "mad" does in the angry face's keywords.
        if (q.isEmpty() || entry.keywords.contains(q))
            shown.append(entry.emoji);
    }
    // Empty when no row matches, which is a normal result and not an error.
    return shown;
}

}  // namespace quillo
