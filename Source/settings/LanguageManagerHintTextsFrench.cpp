// French hover-hint texts: the main controls and the detection value.

#include "settings/LanguageManagerHintTables.h"

namespace LanguageManager::detail
{
namespace
{
// Pairs 41 members of HintTexts with their French hover text at compile time and hands the whole
// set out as one read-only view. Each row holds the address of a HintTexts member, so a row is
// tied to its field by the compiler and not by position: a misspelled field fails to build, while
// reordering rows leaves the pairings intact. The array sits in an unnamed namespace, which makes
// frenchHintEntries() the way in from other source files. Nothing here changes after compilation,
// so there is no state to set up and no call order to respect.
constexpr HintEntry frenchEntries[] = {
    { &HintTexts::inputGain,
      "Gain d'entrée: Règle la marge du signal d'entrée pour le moteur dynamique de Quillmarsh." },
    { &HintTexts::threshold,
      "Seuil: Définit le point de référence pour l'activation du gate.\n\n"
      "Ce qu'il fait:\n"
      "- Détermine quand le gate s'ouvre selon le niveau du signal\n"
      "- Quand le signal dépasse le Seuil: le gate s'ouvre\n"
      "- Quand le signal est sous le Seuil: le gate reste fermé\n"
      "- Contrôle le point de déclenchement du gate" },
    { &HintTexts::range,
      "Plage: Contrôle l'atténuation du signal lorsque le gate est fermé." },
    { &HintTexts::attack,
      "Attaque: Contrôle la vitesse d'ouverture du gate lorsqu'il est déclenché." },
    { &HintTexts::hold,
      "Maintenir: Retarde le début de la phase de relâchement d'une durée fixe.\n\n"
      "Ce qu'il fait:\n"
      "- Retarde le début de la phase de relâchement\n"
      "- Maintient le fader au niveau actif pendant la durée indiquée\n"
      "- Maintien plus long: le relâchement commence plus tard, le gate reste ouvert plus longtemps\n"
      "- Maintien plus court: le relâchement commence plus tôt, le gate est plus serré" },
    { &HintTexts::release,
      "Relâchement: Contrôle la vitesse de fermeture du gate après la fin du temps de maintien." },
    { &HintTexts::knee,
      "KNEE: Ajuste le moment d'activation du gate en déplaçant le point de référence de détection.\n\n"
      "Ce qu'il fait:\n"
      "- Avance dans le temps le point de référence de détection\n"
      "- Utilise le niveau du seuil moins la valeur KNEE comme point de détection\n"
      "- A le même effet qu'un seuil plus bas\n"
      "- Permet d'ajuster librement la durée d'ouverture avant la période de maintien" },
    { &HintTexts::aGain,
      "A-Gain: Contrôle le niveau de gain des signaux au-dessus du seuil.\n\n"
      "Ce qu'il fait:\n"
      "- Ajuste le niveau des signaux qui dépassent le seuil\n"
      "- N'agit que sur les signaux au-dessus du seuil\n\n"
      "Modes disponibles:\n"
      "- Linear: réglage de gain propre, traitement transparent\n"
      "- Saturation: ajoute une légère coloration harmonique, caractère chaleureux\n"
      "- Overdrive: ajoute une forte accentuation harmonique, caractère agressif" },
    { &HintTexts::ambience,
      "Ambiance: Ajoute une réverbération courte et naturelle à la queue du gate.\n\n"
      "Ce qu'il fait:\n"
      "- Ajoute de la réverbération à la queue de relâchement du gate\n"
      "- OFF: pas de réverbération, gate net\n"
      "- Small: légère couleur de pièce pour une décroissance naturelle\n"
      "- Medium: queue de réverbération plus marquée\n"
      "- Évite les coupures brutales" },
    { &HintTexts::oversampling,
      "Suréchantillonnage: Augmente la résolution du traitement interne pour réduire le repliement." },
    { &HintTexts::faderTrace,
      "Trace du fader: Affiche en temps réel l'enveloppe du fader interne." },
    { &HintTexts::accent,
      "Accent: Augmente temporairement le gain pendant l'attaque pour souligner les transitoires." },
    { &HintTexts::hysteresis,
      "Hystérésis: Crée des seuils de niveau différents pour la montée et la descente du fader afin d'éviter les déclenchements répétés." },
    { &HintTexts::sCurve,
      "S-Courbe: Ajuste la forme de la courbe d'Attaque/Relâchement.\n\n"
      "- Réglage entre transitions douces et réponse rapide\n"
      "- Contrôle les caractéristiques du mouvement du fader\n"
      "- Façonne un comportement musical du fader\n\n"
      "Idée de conception: Permet de contrôler la courbe de mouvement du fader pour une expression musicale." },
    { &HintTexts::outputGain,
      "Gain de sortie: Règle le niveau de sortie final après le traitement du fader interne." },
    { &HintTexts::detectionMode,
      "Mode de Détection: Sélectionne la méthode d'analyse qui décide du mouvement du fader.\n\n"
      "Modes disponibles:\n"
      "- 1 Sample: détection instantanée, réponse la plus rapide, préserve tous les transitoires\n"
      "- 40 Sample: détection rapide avec un léger lissage, adaptée à la plupart des sources\n"
      "- RMS (5ms): détection douce, réponse naturelle, idéale pour les voix et les instruments\n"
      "- RMS (10ms): détection très douce, réponse musicale, idéale pour les sons tenus\n"
      "- RMS (30ms): détection ultra douce, réponse la plus lente, parfaite pour les sons d'ambiance" },
    { &HintTexts::bypass,
      "Contournement: Contourne le traitement audio tout en conservant le retour visuel.\n\n"
      "- Sortie audio: le signal d'origine passe sans traitement\n"
      "- Éléments visuels: la forme d'onde, la trace du fader, les vumètres et les commandes restent actifs\n"
      "- Idéal pour les comparaisons A/B tout en surveillant le signal" },
    { &HintTexts::freezeMode,
      "Mode gel: Arrête le défilement de la forme d'onde pour analyser le fader en détail.\n\n"
      "- Forme d'onde figée pour l'analyse\n"
      "- Examen détaillé du comportement du fader\n"
      "- Réglage précis des paramètres" },
    { &HintTexts::focusMode,
      "Mode focus: Analyse détaillée du comportement du fader interne.\n\n"
      "- Analyse détaillée du fader\n"
      "- Visualisation précise du timing\n"
      "- Examen des phases du mouvement du fader" },
    { &HintTexts::reverseMode,
      "Mode inverse: Inverse le comportement du fader interne.\n\n"
      "- Le fader descend lorsque le signal dépasse le seuil\n"
      "- Effets de ducking et conception sonore créative\n"
      "- Inverse tout le comportement du fader" },
    { &HintTexts::analyzer,
      "Analyseur: Visualise le signal et le comportement du fader interne.\n\n"
      "- Analyse de fréquence en temps réel\n"
      "- Compréhension du comportement du fader\n"
      "- Aide au mixage professionnel" },
    { &HintTexts::sidechain,
      "Sidechain: Contrôle avancé de la détection du fader interne.\n\n"
      "- Traitement avancé du signal de détection\n"
      "- Filtrage fréquentiel pour le contrôle du fader\n"
      "- Effets de sidechain créatifs" },
    { &HintTexts::utility,
      "Utilitaire: Accède aux outils et réglages avancés.\n\n"
      "Ouvre le panneau utilitaire avec des outils et réglages supplémentaires pour les utilisateurs avancés.\n\n"
      "- Outils et réglages avancés\n"
      "- Fonctions professionnelles\n"
      "- Options de réglage fin" },
    { &HintTexts::language,
      "Langue\n\n"
      "Anglais, Coréen, Japonais, Chinois, Espagnol, Français" },
    { &HintTexts::presetManager,
      "Gestionnaire de presets: Organisez les réglages de votre fader interne.\n\n"
      "Ouvre la fenêtre de gestion des presets pour charger, sauvegarder et organiser les réglages du fader.\n\n"
      "- Charger et sauvegarder des presets de fader\n"
      "- Organiser les configurations du fader\n"
      "- Créer des bibliothèques de presets" },
    { &HintTexts::info,
      "Informations: Affiche les informations du plugin et les détails du développeur.\n\n"
      "Ouvre le panneau d'informations avec la version, le développeur et d'autres détails techniques sur Quillmarsh.\n\n"
      "- Informations de version\n"
      "- Détails du développeur\n"
      "- Informations techniques" },
    { &HintTexts::advancedOnly,
      "Avancé uniquement: Affiche toutes les fonctions avancées.\n\n"
      "Affiche toutes les fonctions et tous les paramètres avancés pour les utilisateurs expérimentés.\n\n"
      "- Toutes les fonctions avancées\n"
      "- Paramètres de niveau professionnel\n"
      "- Contrôle expert" },
    { &HintTexts::timespanControl,
      "Contrôle de l'intervalle de temps: Ajuster la fenêtre de temps pour l'analyse détaillée." },
    { &HintTexts::fftDisplay,
      "Affichage FFT: Analyse le contenu fréquentiel et les effets du fader.\n\n"
      "Affiche le spectre des signaux d'entrée et de sortie pour comprendre comment le fader interne agit sur chaque fréquence.\n\n"
      "- Spectre d'entrée et de sortie\n"
      "- Analyse des effets du fader par fréquence\n"
      "- Évolution du contenu harmonique" },
    { &HintTexts::aGainAdjust,
      "Réglage A-Gain: Réglez la valeur de gain, puis choisissez le mode Saturation ou Overdrive pour façonner le timbre." },
    { &HintTexts::presetHint,
      "Aide des presets: Obtenez des informations d'aide sur les presets." },
    { &HintTexts::peakHoldLevel,
      "Niveau de crête maintenu: Affiche la valeur du niveau de crête maintenu." },
    { &HintTexts::durationOverThreshold,
      "Durée au-dessus du seuil: Affiche la durée pendant laquelle le signal dépasse le seuil." },
    { &HintTexts::slotA,
      "EMPLACEMENT A: Passer à l'emplacement A pour la comparaison de presets. Cliquer pour activer l'emplacement A." },
    { &HintTexts::slotB,
      "EMPLACEMENT B: Passer à l'emplacement B pour la comparaison de presets. Cliquer pour activer l'emplacement B." },
    { &HintTexts::undo,
      "ANNULER: Annule le dernier réglage de paramètre et restaure l'état précédent." },
    { &HintTexts::save,
      "SAUVEGARDER: Sauvegarde les réglages actuels dans le preset sélectionné." },
    { &HintTexts::deletePreset,
      "SUPPRIMER: Supprime le preset sélectionné." },
    { &HintTexts::previous,
      "PRÉCÉDENT: Charge le preset précédent de la catégorie actuelle." },
    { &HintTexts::next,
      "SUIVANT: Charge le preset suivant de la catégorie actuelle." },
    { &HintTexts::detectionValue,
      "Valeur de Détection: Affiche le niveau de signal de détection actuel." },
};
} // namespace

// Gives callers the French rows without exposing the array or its length in the signature. The
// span has a dynamic extent, so adding or dropping a row changes the count seen at run time, not
// the function's type. The view owns nothing: it points into an array with static storage
// duration, so it stays valid for the whole run and can be kept, copied or fetched again at no
// real cost. Because the rows are constant-initialized, the call also works from another file's
// static initializer, before main starts. It neither allocates nor throws, which is what noexcept
// relies on.
std::span<const HintEntry> frenchHintEntries() noexcept
{
    // The array converts implicitly to a span that takes its length from the array type, so 41
    // rows give a size of 41 with no separate constant or end marker to maintain. Duplicates or
    // omitted fields are not detected here, so a new hint needs its own row added by hand. Within
    // a row, adjacent literals join into one string: a comma between two pieces would end the text
    // early, and "\n\n" leaves a blank line after the title. Renaming a control means updating the
    // texts that mention it, as the KNEE hint does with the threshold: -40 minus a KNEE of 6 puts
    // the described detection point at -46.
    return frenchEntries;
}
} // namespace LanguageManager::detail
