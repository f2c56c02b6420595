// Writers of the configuration file, Errors.txt and messages.txt.
#include "tools/writers/text_tables.h"

namespace tools {

ConfigFileWriter& ConfigFileWriter::Set(const std::string& p_Key, const std::string& p_Value) {
    return Line(p_Key + " = " + p_Value);
}

ConfigFileWriter& ConfigFileWriter::Time(const std::vector<int>& p_Seconds) {
    std::string line = "Time";
    for (int value : p_Seconds) {
        line += ' ';
        line += std::to_string(value);
    }
    return Line(line);
}

ConfigFileWriter& ConfigFileWriter::Comment(const std::string& p_Text) {
    return Line("// " + p_Text);
}

ConfigFileWriter& ConfigFileWriter::Line(const std::string& p_Text) {
    m_Text += p_Text + "\r\n";
    return *this;
}

std::string WriteErrorsText(const std::vector<std::pair<int, std::string>>& p_Entries,
                            const std::string& p_Header) {
    std::string text;
    if (!p_Header.empty()) text += "// " + p_Header + "\r\n\r\n";
    for (const auto& [code, message] : p_Entries)
        text += "#NEW " + std::to_string(code) + " " + message + "\r\n";
    return text;
}

std::vector<std::pair<int, std::string>> DefaultErrorTexts() {
    return {
        {1, "Erreur d'initialisation des sprites ou des films."},
        {2, "Erreur d'initialisation du son."},
        {3, "Version de la librairie de films incorrecte."},
        {5, "DirectX 6 ou plus est necessaire."},
        {6, "Erreur de lecture de fichier."},
        {7, "Erreur d'ecriture de fichier."},
        {8, "Fichier de donnees manquant ou incorrect."},
        {9, "Donnees incoherentes."},
        {10, "Erreur de copie DirectDraw."},
        {11, "Table de noms pleine ou nom incorrect."},
        {12, "Memoire pleine."},
    };
}

std::string WriteMessagesText(const std::vector<std::string>& p_Lines) {
    std::string text;
    for (const std::string& line : p_Lines)
        text += line + "\r\n";
    return text;
}

std::string WriteObjectsText(const std::vector<std::pair<std::string, std::string>>& p_Labels,
                             const std::string& p_Header) {
    std::string text = "// " + p_Header + "\r\n\r\n";
    for (const auto& [name, label] : p_Labels)
        text += "#NEW " + name + " " + label + "\r\n";
    return text;
}

} // namespace tools
