// The demo's dialogue.
#include "tools/demo/demo_dialogue.h"

#include "tools/demo/demo_tree.h"
#include "tools/writers/apc_writer.h"
#include "tools/writers/dialogue_tables_writer.h"
#include "tools/writers/hnm_encoder.h"
#include "tools/writers/text_tables.h"

#include <algorithm>
#include <cmath>

namespace tools {
namespace {

constexpr int Rate = 22050;
constexpr int ClipWidth = 640, ClipHeight = 480;

std::string Bytes(const std::vector<std::uint8_t>& p_Data) {
    return std::string(p_Data.begin(), p_Data.end());
}

// A line's subtitle in each of the demo's languages, as UTF-8: dial.txt holds it in the code
// page the game reads (ToCodePage1252).
struct Texts {
    std::string fra, usa, ger;
    const std::string& In(const std::string& p_Language) const {
        return p_Language == "usa" ? usa : p_Language == "ger" ? ger : fra;
    }
};

struct Line {
    int dialogue, line;
    const char* voice;
    const char* speaker;
    int camera, morph;
    Texts text;
};

// The closing dialogue: the guard speaks through camera 1, the hero answers (the view turns
// round to face away), the guard again through camera 2 with its brows raised, then through a
// camera drawn at random. Dialogue 2 is the voice line of the second view.
const Line Lines[] = {
    {kDemoDialogue,
     1,
     "dial0101",
     kDemoSpeaker,
     1,
     0,
     {"Halte, voyageur ! Nul ne passe sans parler.", "Halt, traveller! None pass without a word.",
      "Halt, Reisender! Keiner geht stumm vorbei."}},
    {kDemoDialogue,
     2,
     "dial0102",
     "hero",
     1,
     0,
     {"Je cherche la porte des étoiles.", "I am looking for the gate of the stars.",
      "Ich suche das Tor der Sterne."}},
    {kDemoDialogue,
     3,
     "dial0103",
     kDemoSpeaker,
     2,
     1,
     {"La porte des étoiles ? Elle se mérite.", "The gate of the stars? It must be earned.",
      "Das Tor der Sterne? Das muss man sich verdienen."}},
    {kDemoDialogue,
     4,
     "dial0104",
     kDemoSpeaker,
     0,
     0,
     {"Reviens quand tu sauras lire le ciel.", "Come back when you can read the sky.",
      "Komm zurück, wenn du den Himmel lesen kannst."}},
    {kDemoVoiceDialogue,
     1,
     "voix0201",
     kDemoSpeaker,
     1,
     0,
     {"Qui va là ? Montre-toi, étranger.", "Who goes there? Show yourself, stranger.",
      "Wer da? Zeig dich, Fremder."}},
};

// The lines the puzzles speak: the market's passers-by and guard (181 to 192, 188 in three
// lines), the garden's welcome (199), the star room's three tips (216), the Isis tiles'
// inscriptions (217 to 228, read, never heard) and the dialogues of Rhea's questions (242 to
// 265), spoken by the old woman ("dame") and the old man ("mons").
struct PuzzleLine {
    int dialogue, line;
    std::string speaker;
    Texts text;
};

std::vector<PuzzleLine> PuzzleLines() {
    std::vector<PuzzleLine> lines = {
        {181,
         1,
         kDemoSpeaker,
         {"Regardez-moi ce vagabond !", "Look at that vagrant!", "Seht euch diesen Landstreicher an!"}},
        {182,
         1,
         kDemoSpeaker,
         {"Le voleur est par là, je l'ai vu !", "The thief went that way, I saw him!",
          "Der Dieb ist dort entlang, ich habe ihn gesehen!"}},
        {183,
         1,
         kDemoSpeaker,
         {"Circulez, il n'y a rien à voir.", "Move along, there is nothing to see.",
          "Weitergehen, hier gibt es nichts zu sehen."}},
        {184,
         1,
         kDemoSpeaker,
         {"Encore un étranger au marché...", "Another stranger at the market...",
          "Schon wieder ein Fremder auf dem Markt..."}},
        {185,
         1,
         kDemoSpeaker,
         {"Les dattes sont chères cette année.", "Dates are dear this year.",
          "Die Datteln sind teuer dieses Jahr."}},
        {186,
         1,
         kDemoSpeaker,
         {"Qui a vu mon âne ?", "Who has seen my donkey?", "Wer hat meinen Esel gesehen?"}},
        {187, 1, kDemoSpeaker, {"Place, place !", "Make way, make way!", "Platz da, Platz da!"}},
        {188,
         1,
         kDemoSpeaker,
         {"Tu as entendu la nouvelle ?", "Have you heard the news?", "Hast du das Neueste gehört?"}},
        {188, 2, "hero", {"Quelle nouvelle ?", "What news?", "Was denn?"}},
        {188,
         3,
         kDemoSpeaker,
         {"Le garde ne quitte plus sa pierre.", "The guard never leaves his stone now.",
          "Der Wächter weicht nicht mehr von seinem Stein."}},
        {189,
         1,
         kDemoSpeaker,
         {"Assez ! Tu m'échauffes les oreilles.", "Enough! You are wearing my patience.",
          "Genug! Du gehst mir auf die Nerven."}},
        {190,
         1,
         kDemoSpeaker,
         {"Je t'ai à l'œil, toi.", "I have my eye on you.", "Dich behalte ich im Auge."}},
        {191,
         1,
         kDemoSpeaker,
         {"Quelle chaleur aujourd'hui.", "What heat today.", "Was für eine Hitze heute."}},
        {192,
         1,
         kDemoSpeaker,
         {"Qui a lancé cette pierre ?", "Who threw that stone?", "Wer hat diesen Stein geworfen?"}},
        {199,
         1,
         kDemoSpeaker,
         {"Bienvenue dans le jardin.", "Welcome to the garden.", "Willkommen im Garten."}},
        {216,
         1,
         kDemoSpeaker,
         {"Chaque constellation a ses étoiles.", "Each constellation has its stars.",
          "Jedes Sternbild hat seine Sterne."}},
        {216,
         2,
         kDemoSpeaker,
         {"Choisis-les toutes, et rien qu'elles.", "Choose them all, and only them.",
          "Wähle sie alle, und nur sie."}},
        {216,
         3,
         kDemoSpeaker,
         {"Puis pars de l'étoile sans nom.", "Then start from the nameless star.",
          "Dann beginne beim namenlosen Stern."}},
    };
    // The subtitles of the tower board game's movies (67 to 70) and of the unicorn race's (77). The
    // board game plays 67 when a lion or the moon takes the player forward, 68 when a serpent or
    // the well takes him back, and 69 and 70 when they do the same to the demon. No longer than
    // the tips, whose voice they share.
    const std::pair<int, Texts> movies[] = {
        {67,
         {"Lion ou lune : tu avances.", "Lion or moon: you move forward.", "Löwe oder Mond: du rückst vor."}},
        {68,
         {"Serpent ou puits : tu recules.", "Serpent or well: you fall back.",
          "Schlange oder Brunnen: du musst zurück."}},
        {69,
         {"Lion ou lune : le démon avance.", "Lion or moon: the demon moves forward.",
          "Löwe oder Mond: der Dämon rückt vor."}},
        {70,
         {"Serpent ou puits : le démon recule.", "Serpent or well: the demon falls back.",
          "Schlange oder Brunnen: Dämon zurück!"}},
        {77,
         {"La licorne t'attend pour la course.", "The unicorn awaits you for the race.",
          "Das Einhorn wartet auf dich zum Rennen."}}};
    for (const auto& [movie, text] : movies)
        lines.push_back({movie, 1, kDemoSpeaker, text});
    // The Isis tiles' inscriptions, one a tile.
    // No longer than the tips, whose voice they share (they are read, never heard).
    const Texts inscriptions[12] = {
        {"Je suis celle qui fut.", "I am she who was.", "Ich bin, die war."},
        {"Le Nil naît de mes larmes.", "The Nile is born of my tears.", "Der Nil ist meine Träne."},
        {"J'ai rassemblé l'épars.", "I gathered what was lost.", "Ich sammelte das Verlorene."},
        {"Mon aile abrite le roi.", "My wing shelters the king.", "Mein Flügel schützt den König."},
        {"Le trône est mon nom.", "The throne is my name.", "Der Thron ist mein Name."},
        {"Je sais le nom du soleil.", "I know the sun's name.", "Ich kenne den Namen der Sonne."},
        {"L'étoile du chien m'annonce.", "The dog star heralds me.", "Der Hundsstern kündet mich."},
        {"Mon fils vengera son père.", "My son avenges his father.", "Mein Sohn rächt seinen Vater."},
        {"Nul n'a levé mon voile.", "No one has lifted my veil.", "Niemand hob meinen Schleier."},
        {"Je guéris du scorpion.", "I heal the scorpion's sting.", "Ich heile den Skorpionstich."},
        {"La barque chasse la nuit.", "The boat drives off the night.", "Die Barke vertreibt die Nacht."},
        {"Mon nom montre le chemin.", "My name shows the way.", "Mein Name weist den Weg."},
    };
    for (int n = 0; n < 12; ++n)
        lines.push_back({217 + n, 1, kDemoSpeaker, inscriptions[n]});
    // Rhea's questions: the old woman speaks each dialogue; in the opening and the right answers'
    // dialogues the old man answers her. The rebukes (249, 250, 256, 257, 264, 265) send the
    // player back; the others are the questions' asides.
    struct RheaLine {
        int dialogue;
        Texts dame, mons;
    };
    const RheaLine rhea[] = {
        {242,
         {"Approche, et réponds si tu le peux.", "Come closer, and answer if you can.",
          "Komm näher und antworte, wenn du kannst."},
         {"Écoute-la bien, voyageur.", "Listen to her well, traveller.", "Hör ihr gut zu, Reisender."}},
        {243,
         {"Le temps nous a oubliés ici.", "Time has forgotten us here.", "Die Zeit hat uns hier vergessen."},
         {}},
        {244,
         {"Tu n'es pas le premier à venir.", "You are not the first to come.",
          "Du bist nicht der Erste, der kommt."},
         {}},
        {245, {"Réfléchis avant de parler.", "Think before you speak.", "Denk nach, bevor du sprichst."}, {}},
        {246,
         {"Mes yeux voient plus loin que les tiens.", "My eyes see further than yours.",
          "Meine Augen sehen weiter als deine."},
         {}},
        {247,
         {"Le vieux sait, mais il se tait.", "The old man knows, but he keeps quiet.",
          "Der Alte weiß es, doch er schweigt."},
         {}},
        {248,
         {"Tout chemin mène à une porte.", "Every path leads to a door.", "Jeder Weg führt zu einer Tür."},
         {}},
        {249,
         {"Ce n'est pas à lui qu'il fallait le dire.", "He was not the one to tell.",
          "Nicht ihm hättest du es sagen sollen."},
         {}},
        {250,
         {"Non. Reviens quand tu sauras.", "No. Come back when you know.",
          "Nein. Komm wieder, wenn du es weißt."},
         {}},
        {251,
         {"Oui, le vieil homme garde la mémoire.", "Yes, the old man keeps the memory.",
          "Ja, der alte Mann bewahrt die Erinnerung."},
         {"Suis-moi dans la salle voisine.", "Follow me into the next room.",
          "Folge mir in den nächsten Raum."}},
        {252,
         {"Dis-moi ce que cache le crâne.", "Tell me what the skull hides.",
          "Sag mir, was der Schädel verbirgt."},
         {"Elle attend ta réponse.", "She is waiting for your answer.", "Sie wartet auf deine Antwort."}},
        {253,
         {"Le crâne a vu naître les mondes.", "The skull saw the worlds being born.",
          "Der Schädel sah die Welten entstehen."},
         {}},
        {254,
         {"Prends ton temps, il ne presse plus.", "Take your time, it no longer presses.",
          "Lass dir Zeit, sie drängt nicht mehr."},
         {}},
        {255,
         {"Chaque réponse ouvre une salle.", "Each answer opens a room.", "Jede Antwort öffnet einen Raum."},
         {}},
        {256, {"Tu parles trop vite.", "You speak too quickly.", "Du sprichst zu schnell."}, {}},
        {257,
         {"Faux. Recommence depuis le début.", "Wrong. Start again from the beginning.",
          "Falsch. Fang von vorne an."},
         {}},
        {258,
         {"L'homme oublie, la pierre se souvient.", "Man forgets, the stone remembers.",
          "Der Mensch vergisst, der Stein erinnert sich."},
         {}},
        {259,
         {"Le crâne, oui. Et qui le portait ?", "The skull, yes. And who wore it?",
          "Der Schädel, ja. Und wer trug ihn?"},
         {"Pense à celle qui t'a précédé.", "Think of the one who came before you.",
          "Denk an die, die vor dir kam."}},
        {260,
         {"L'héroïne, bien sûr. Pour qui a-t-elle lutté ?", "The heroine, of course. For whom did she fight?",
          "Die Heldin, natürlich. Für wen kämpfte sie?"},
         {"La réponse est plus grande que nous.", "The answer is greater than us.",
          "Die Antwort ist größer als wir."}},
        {261,
         {"Pour l'humanité entière. Et ensuite ?", "For all mankind. And then?",
          "Für die ganze Menschheit. Und dann?"},
         {"Demande-le-lui à elle, maintenant.", "Ask her now.", "Frag jetzt sie."}},
        {262,
         {"L'expansion, oui. Et au bout de tout ?", "The expansion, yes. And at the end of all?",
          "Die Ausdehnung, ja. Und am Ende von allem?"},
         {"Il ne reste qu'un mot.", "Only one word is left.", "Es bleibt nur ein Wort."}},
        {263,
         {"L'oméga. Tu as tout compris.", "The omega. You have understood it all.",
          "Das Omega. Du hast alles verstanden."},
         {"Va, et ne te retourne pas.", "Go, and do not look back.", "Geh, und schau nicht zurück."}},
        {264,
         {"Ce n'est pas la bonne personne.", "That is not the right person.",
          "Das ist nicht die richtige Person."},
         {}},
        {265,
         {"Tu t'égares. Retourne d'où tu viens.", "You are lost. Go back where you came from.",
          "Du irrst dich. Geh zurück, woher du kamst."},
         {}},
    };
    for (const RheaLine& line : rhea) {
        lines.push_back({line.dialogue, 1, "dame", line.dame});
        if (!line.mons.fra.empty()) lines.push_back({line.dialogue, 2, "mons", line.mons});
    }
    return lines;
}

// Coding a voice takes a while under the sanitizers and every test writes the tree: the puzzle
// lines share a few voices, one per kind of speaker. Lines that can sound together (the market's
// guard and its passers-by) have voices of their own; the inscriptions' is never played.
std::string PuzzleVoiceName(const PuzzleLine& p_Line) {
    if (p_Line.speaker == "dame" || p_Line.speaker == "mons") return "v" + p_Line.speaker;
    if (p_Line.speaker == "hero") return "vhero";
    for (int guard : {183, 189, 190, 192})
        if (p_Line.dialogue == guard) return "vgarde";
    if (p_Line.dialogue >= 181 && p_Line.dialogue <= 191) return "vfoule";
    return "vtip";
}

const std::pair<const char*, const char*> PuzzleVoices[] = {{"vdame", "vhvv"},   {"vmons", "vvhv"},
                                                            {"vhero", "vhv"},    {"vgarde", "vvhvv"},
                                                            {"vfoule", "vhvvv"}, {"vtip", "vvvh"}};

// The voice's rhythm of the closing dialogue's lines and of the voice line.
const std::pair<const char*, const char*> LineVoices[] = {{"dial0101", "vvvvv.....vvhvv"},
                                                          {"dial0102", "vvhvvv.vvv"},
                                                          {"dial0103", "vvv.hvvvv.vv"},
                                                          {"dial0104", "vvhv.vvvvh"},
                                                          {"voix0201", "vvvhvv.vvvvv.vv"}};

std::size_t CodePoints(const std::string& p_Utf8) {
    return static_cast<std::size_t>(std::count_if(
        p_Utf8.begin(), p_Utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The tenths of a second a voice lasts so that the subtitle of the longest of its lines, in the
// language where it is longest, can be read while it shows.
std::size_t ReadingTenths(const std::vector<const Texts*>& p_Texts) {
    std::size_t tenths = 0;
    for (const Texts* texts : p_Texts)
        for (const std::string* text : {&texts->fra, &texts->usa, &texts->ger})
            tenths = std::max(tenths, DemoReadingTenths(*text));
    return tenths;
}

// The rhythm said again, after a pause, until the voice lasts the tenths.
std::string Lengthened(const std::string& p_Rhythm, std::size_t p_Tenths) {
    std::string pattern = p_Rhythm;
    while (pattern.size() < p_Tenths)
        pattern += "." + p_Rhythm;
    if (pattern.size() > std::max(p_Tenths, p_Rhythm.size()))
        pattern.resize(std::max(p_Tenths, p_Rhythm.size()));
    return pattern;
}

// Every voice of the demo's dialogue files with its pattern.
std::vector<std::pair<std::string, std::string>> AllVoicePatterns() {
    std::vector<std::pair<std::string, std::string>> voices = DemoVoicePatterns();
    const std::vector<PuzzleLine> lines = PuzzleLines();
    for (const auto& [voice, rhythm] : PuzzleVoices) {
        std::vector<const Texts*> texts;
        for (const PuzzleLine& line : lines)
            if (PuzzleVoiceName(line) == voice) texts.push_back(&line.text);
        voices.emplace_back(voice, Lengthened(rhythm, ReadingTenths(texts)));
    }
    return voices;
}

} // namespace

std::vector<std::int16_t> DemoVoice(const std::string& p_Pattern, std::uint32_t p_Seed) {
    const std::size_t tenth = Rate / 10;
    std::vector<std::int16_t> samples(p_Pattern.size() * tenth, 0);
    std::uint32_t noise = p_Seed * 2654435761u + 12345u;
    const double pitch = 120.0 + (p_Seed % 5) * 15.0;
    // The vowel's resonance, one vowel a run of voiced tenths: as in "a", "e", "a", "o". A
    // voice's loudness lies in its resonances, well above its pitch: that is what the mouth
    // shapes are read from.
    static const double formants[] = {1800.0, 1100.0, 1800.0, 650.0};
    std::vector<std::size_t> vowel(p_Pattern.size(), 0);
    for (std::size_t k = 0, runs = 0; k < p_Pattern.size(); ++k) {
        if (p_Pattern[k] == 'v' && (k == 0 || p_Pattern[k - 1] != 'v')) ++runs;
        vowel[k] = (runs + 3) % std::size(formants);
    }
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t stretch = i / tenth;
        const char kind = p_Pattern[stretch];
        const double t = static_cast<double>(i) / Rate;
        // A short ramp at each stretch's ends keeps the joins from clicking.
        const std::size_t at = i % tenth;
        const double ramp = std::min(1.0, std::min(at, tenth - 1 - at) / 220.0);
        double value = 0.0;
        if (kind == 'v') {
            const double swell = 0.8 + 0.2 * std::sin(2.0 * M_PI * 3.0 * t);
            // The resonance rings at each beat of the pitch.
            const double beat = 0.55 + 0.45 * std::cos(2.0 * M_PI * pitch * t);
            value = 7000.0 * swell * beat * std::sin(2.0 * M_PI * formants[vowel[stretch]] * t);
        } else if (kind == 'h') {
            noise = noise * 1664525u + 1013904223u;
            value = (static_cast<double>(noise >> 16) / 32768.0 - 1.0) * 5000.0;
        }
        samples[i] = static_cast<std::int16_t>(std::lround(value * ramp));
    }
    return samples;
}

std::size_t DemoReadingTenths(const std::string& p_Utf8) {
    // Half a second to find the line, then fifteen characters a second; two seconds at least.
    const std::size_t reading = 5 + (CodePoints(p_Utf8) * 10 + 14) / 15;
    return std::max<std::size_t>(20, reading);
}

std::size_t DemoMovieSubtitleTenths(int p_Movie) {
    std::vector<const Texts*> texts;
    const std::vector<PuzzleLine> lines = PuzzleLines();
    for (const PuzzleLine& line : lines)
        if (line.dialogue == p_Movie && line.line == 1) texts.push_back(&line.text);
    return texts.empty() ? 0 : ReadingTenths(texts);
}

std::vector<std::pair<std::string, std::string>> DemoVoicePatterns() {
    std::vector<std::pair<std::string, std::string>> voices;
    for (const auto& [voice, rhythm] : LineVoices) {
        std::vector<const Texts*> texts;
        for (const Line& line : Lines)
            if (std::string(line.voice) == voice) texts.push_back(&line.text);
        voices.emplace_back(voice, Lengthened(rhythm, ReadingTenths(texts)));
    }
    return voices;
}

std::string DemoDialText(const std::string& p_Language) {
    std::vector<DialRecord> dial;
    for (const Line& line : Lines)
        dial.push_back({line.speaker, line.dialogue, line.line, ToCodePage1252(line.text.In(p_Language))});
    for (const PuzzleLine& line : PuzzleLines())
        dial.push_back({line.speaker, line.dialogue, line.line, ToCodePage1252(line.text.In(p_Language))});
    return WriteDialText(dial);
}

std::vector<std::uint8_t> DemoDialogueClip(int p_Camera) {
    HnmMovieFrame frame;
    const std::size_t pixels = static_cast<std::size_t>(ClipWidth) * ClipHeight;
    frame.rgb.assign(pixels, 0u);
    frame.alpha.assign(pixels, 0u);
    for (int y = 0; y < ClipHeight; ++y)
        for (int x = 0; x < ClipWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * ClipWidth + x;
            if (p_Camera == 0) {
                const bool edge = x < 4 || y < 4 || x >= ClipWidth - 4 || y >= ClipHeight - 4;
                frame.rgb[i] = 0xB08840;
                frame.alpha[i] = edge ? 31 : 0;
                continue;
            }
            // Black over the panorama at up to half strength, strongest where the head is: the
            // camera to the side places it a little off the middle.
            const double cx = ClipWidth / 2.0 + (p_Camera == 2 ? 40.0 : 0.0), cy = ClipHeight / 2.0;
            const double d = std::hypot((x - cx) / 220.0, (y - cy) / 200.0);
            frame.alpha[i] = static_cast<std::uint8_t>(d >= 1.0 ? 0 : std::lround(16.0 * (1.0 - d)));
        }
    return HnmEncodeMovie(ClipWidth, ClipHeight, 200 / 15, {frame});
}

std::string DemoDialogueScriptText() {
    // Each turn is given 20 to 30 passes to settle and each move its re-alignment.
    // Space ends the intro (the passes stand still while it plays; on a tree without one it does
    // nothing), a new game from the start page of the demo's 800-wide window enters view 1
    // (DemoStartGameLines), then the walk.
    return "# The walk into the guard's dialogue: run with --fixed-step 40.\n"
           "300ms key-down Space\n"
           "340ms key-up Space\n" +
           DemoStartGameLines(800, 2) +
           "11 expect-mode 3\n"
           "13 move-by -785 0\n"
           "33 click left\n"
           "72 shot voice-line\n"
           "79 expect-mode 3\n"
           "83 move-by 785 0\n"
           "103 click left\n"
           "125 move-by -785 0\n"
           "155 click left\n"
           "157 log demo: towards view 4\n"
           "166 shot guard\n"
           "280 shot hero\n"
           "530 shot after\n"
           "570 close\n";
}

std::vector<std::pair<std::string, std::string>> DemoDialogueTables(const std::string& p_Language) {
    std::vector<std::pair<std::string, std::string>> files;
    PersoBlock speaker;
    speaker.name = kDemoSpeaker;
    speaker.mesh = kDemoSpeakerMesh;
    speaker.idText = {"GARDIEN"};
    speaker.smooth = 0.5f;
    speaker.stretch = 1.0f;
    speaker.globalWeight = 1.0f;
    speaker.focale1 = {60.0f, 70.0f};
    PersoBlock hero;
    hero.name = "hero";
    hero.mesh = "he";
    // Rhea's old woman and old man speak through the same head; their panorama figures hide.
    PersoBlock dame = speaker, mons = speaker;
    dame.name = "dame";
    dame.idText = {"INT_VIEILLE"};
    mons.name = "mons";
    mons.idText = {"INT_VIEUX"};
    files.emplace_back("scenar/info.txt", WriteInfoText({speaker, hero, dame, mons}));
    std::vector<ComLine> com;
    for (const Line& line : Lines)
        com.push_back({line.dialogue, line.line, line.voice, line.speaker, line.camera, line.morph, 1});
    for (const PuzzleLine& line : PuzzleLines())
        com.push_back({line.dialogue, line.line, PuzzleVoiceName(line), line.speaker, 1, 0, 1});
    files.emplace_back("scenar/com.txt", WriteComText(com));
    files.emplace_back("loc/text/" + p_Language + "/dial.txt", DemoDialText(p_Language));
    return files;
}

std::vector<std::pair<std::string, std::string>> DemoDialogueFiles(const std::string& p_Language,
                                                                   bool p_Clips) {
    std::vector<std::pair<std::string, std::string>> files = DemoDialogueTables(p_Language);
    // Each language speaks with voices of its own, at another pitch (the seed's).
    const std::vector<std::string> languages = DemoTreeLanguages(p_Language);
    for (std::uint32_t k = 0; k < languages.size(); ++k) {
        std::uint32_t seed = 1 + k;
        for (const auto& [voice, pattern] : AllVoicePatterns()) {
            const std::vector<std::uint8_t> apc = ApcEncodeFile(DemoVoice(pattern, seed++), false, Rate);
            files.emplace_back("loc/voix/" + languages[k] + "/hoggar/" + voice + ".apc", Bytes(apc));
            // A tile of the Isis wall's second set is heard as it is taken, by a voice the game
            // names after the tile (pret0390 to pret0401): the tips' voice.
            if (voice == std::string("vtip"))
                for (int tile = 0; tile < 12; ++tile)
                    files.emplace_back("loc/voix/" + languages[k] + "/hoggar/pret0" +
                                           std::to_string(390 + tile) + ".apc",
                                       Bytes(apc));
        }
    }
    if (!p_Clips) return files;
    const std::string clips = "hnmdial/HNM640/hoggar/";
    files.emplace_back(clips + kDemoSpeakerMesh + "s1c1.hnm", Bytes(DemoDialogueClip(1)));
    files.emplace_back(clips + kDemoSpeakerMesh + "s1c2.hnm", Bytes(DemoDialogueClip(2)));
    files.emplace_back(clips + "hes1c1.hnm", Bytes(DemoDialogueClip(0)));
    return files;
}

} // namespace tools
