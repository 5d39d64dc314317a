// Spanish hover-hint texts: the main controls and the detection value.

#include "settings/LanguageManagerHintTables.h"

namespace LanguageManager::detail
{
namespace
{
// Supplies the Spanish wording for 41 hover hints as a constant table, and publishes it through a
// single accessor that returns a view of the rows. A row joins the address of a HintTexts member
// to one string literal, so code walking the table can tell which field a text belongs to without
// comparing names or counting positions. Long hints are split over several source lines that the
// compiler merges into one string, with the line breaks written out as "\n". The data is fixed at
// compile time and never written, so concurrent readers need no lock.
constexpr HintEntry spanishEntries[] = {
    { &HintTexts::inputGain,
      "Ganancia de entrada: Ajusta el margen de la señal de entrada para el motor dinámico de Quillmarsh." },
    { &HintTexts::threshold,
      "Umbral: Establece el punto de referencia para la activación de la puerta.\n\n"
      "Qué hace:\n"
      "- Determina cuándo se abre la puerta según el nivel de la señal\n"
      "- Cuando la señal supera el Umbral: la puerta se abre\n"
      "- Cuando la señal está por debajo del Umbral: la puerta permanece cerrada\n"
      "- Controla el punto de disparo de la puerta" },
    { &HintTexts::range,
      "Rango: Controla cuánto se reduce la señal cuando la puerta está cerrada." },
    { &HintTexts::attack,
      "Ataque: Controla la rapidez con la que se abre la puerta al dispararse." },
    { &HintTexts::hold,
      "Mantener: Retrasa el inicio de la fase de liberación durante un tiempo fijo.\n\n"
      "Qué hace:\n"
      "- Retrasa el comienzo de la fase de liberación\n"
      "- Mantiene el fader en el nivel activo durante el tiempo indicado\n"
      "- Mantener más largo: la liberación empieza más tarde y la puerta sigue abierta más tiempo\n"
      "- Mantener más corto: la liberación empieza antes y la puerta es más ajustada" },
    { &HintTexts::release,
      "Liberación: Controla la rapidez con la que se cierra la puerta cuando termina el tiempo de Mantener." },
    { &HintTexts::knee,
      "KNEE: Ajusta el momento de activación de la puerta desplazando el punto de referencia de detección.\n\n"
      "Qué hace:\n"
      "- Adelanta en el tiempo el punto de referencia de detección\n"
      "- Usa como punto de detección el nivel del umbral menos el valor de KNEE\n"
      "- Tiene el mismo efecto que bajar el umbral\n"
      "- Permite ajustar libremente el tiempo de apertura antes del período de Mantener" },
    { &HintTexts::aGain,
      "A-Ganancia: Controla el nivel de ganancia de las señales por encima del umbral.\n\n"
      "Qué hace:\n"
      "- Ajusta el nivel de las señales que superan el umbral\n"
      "- Solo afecta a las señales por encima del umbral\n\n"
      "Modos disponibles:\n"
      "- Linear: ajuste de ganancia limpio, procesamiento transparente\n"
      "- Saturation: añade un color armónico sutil, carácter cálido\n"
      "- Overdrive: añade un fuerte énfasis armónico, carácter agresivo" },
    { &HintTexts::ambience,
      "Ambiente: Añade una reverberación corta y natural a la cola de la puerta.\n\n"
      "Qué hace:\n"
      "- Añade reverberación a la cola de liberación de la puerta\n"
      "- OFF: sin reverberación, puerta limpia\n"
      "- Small: tono de sala sutil para un decaimiento natural\n"
      "- Medium: cola de reverberación más marcada\n"
      "- Evita cortes bruscos" },
    { &HintTexts::oversampling,
      "Sobremuestreo: Aumenta la resolución del procesamiento interno para reducir el aliasing." },
    { &HintTexts::faderTrace,
      "Traza del fader: Muestra en tiempo real la envolvente del fader interno." },
    { &HintTexts::accent,
      "Acento: Aumenta la ganancia de forma temporal durante la fase de ataque para resaltar los transitorios." },
    { &HintTexts::hysteresis,
      "Histéresis: Crea umbrales de nivel distintos para la subida y la bajada del fader y evita activaciones repetidas." },
    { &HintTexts::sCurve,
      "S-Curva: Ajusta la forma de la curva de Ataque/Liberación.\n\n"
      "- Ajuste entre transiciones suaves y respuesta rápida\n"
      "- Controla las características del movimiento del fader\n"
      "- Da forma a un comportamiento musical del fader\n\n"
      "Clave de diseño: Permite controlar la curva de movimiento del fader para una expresión musical." },
    { &HintTexts::outputGain,
      "Ganancia de salida: Ajusta el nivel de salida final después del procesamiento del fader interno." },
    { &HintTexts::detectionMode,
      "Modo de Detección: Selecciona el método de análisis que decide el movimiento del fader.\n\n"
      "Modos disponibles:\n"
      "- 1 Sample: detección instantánea, respuesta más rápida, conserva todos los transitorios\n"
      "- 40 Sample: detección rápida con un ligero suavizado, buena para la mayoría de las fuentes\n"
      "- RMS (5ms): detección suave, respuesta natural, ideal para voces e instrumentos\n"
      "- RMS (10ms): detección muy suave, respuesta musical, ideal para sonidos sostenidos\n"
      "- RMS (30ms): detección ultrasuave, respuesta más lenta, perfecta para sonidos ambientales" },
    { &HintTexts::bypass,
      "Bypass: Omite el procesamiento de audio manteniendo la información visual.\n\n"
      "- Salida de audio: la señal original pasa sin procesar\n"
      "- Elementos visuales: la forma de onda, la traza del fader, los medidores y los controles siguen activos\n"
      "- Perfecto para comparaciones A/B mientras se observa la señal" },
    { &HintTexts::freezeMode,
      "Modo congelar: Detiene el movimiento de la forma de onda para analizar el fader en detalle.\n\n"
      "- Forma de onda estática para el análisis\n"
      "- Examen detallado del comportamiento del fader\n"
      "- Ajuste preciso de parámetros" },
    { &HintTexts::focusMode,
      "Modo enfoque: Análisis detallado del comportamiento del fader interno.\n\n"
      "- Análisis detallado del fader\n"
      "- Visualización precisa de los tiempos\n"
      "- Examen de las fases del movimiento del fader" },
    { &HintTexts::reverseMode,
      "Modo inverso: Invierte el comportamiento del fader interno.\n\n"
      "- El fader baja cuando la señal supera el umbral\n"
      "- Efectos de ducking y diseño sonoro creativo\n"
      "- Invierte todo el comportamiento del fader" },
    { &HintTexts::analyzer,
      "Analizador: Visualiza la señal y el comportamiento del fader interno.\n\n"
      "- Análisis de frecuencia en tiempo real\n"
      "- Comprensión del comportamiento del fader\n"
      "- Apoyo para mezclas profesionales" },
    { &HintTexts::sidechain,
      "Sidechain: Control avanzado de la detección del fader interno.\n\n"
      "- Procesamiento avanzado de la señal de detección\n"
      "- Filtrado de frecuencias para el control del fader\n"
      "- Efectos creativos de sidechain" },
    { &HintTexts::utility,
      "Utilidad: Accede a herramientas y ajustes avanzados.\n\n"
      "Abre el panel de utilidades con herramientas y ajustes adicionales para usuarios avanzados.\n\n"
      "- Herramientas y ajustes avanzados\n"
      "- Funciones profesionales\n"
      "- Opciones de ajuste fino" },
    { &HintTexts::language,
      "Idioma\n\n"
      "Inglés, Coreano, Japonés, Chino, Español, Francés" },
    { &HintTexts::presetManager,
      "Gestor de presets: Organiza los ajustes de tu fader interno.\n\n"
      "Abre la ventana de gestión de presets para cargar, guardar y organizar los ajustes del fader.\n\n"
      "- Cargar y guardar presets del fader\n"
      "- Organizar configuraciones del fader\n"
      "- Crear bibliotecas de presets" },
    { &HintTexts::info,
      "Información: Consulta la información del plugin y los datos del desarrollador.\n\n"
      "Abre el panel de información con la versión, el desarrollador y otros detalles técnicos de Quillmarsh.\n\n"
      "- Información de la versión\n"
      "- Datos del desarrollador\n"
      "- Información técnica" },
    { &HintTexts::advancedOnly,
      "Solo avanzado: Muestra todas las funciones avanzadas.\n\n"
      "Muestra todas las funciones y parámetros avanzados para usuarios con experiencia.\n\n"
      "- Todas las funciones avanzadas\n"
      "- Parámetros de nivel profesional\n"
      "- Control experto" },
    { &HintTexts::timespanControl,
      "Control de intervalo de tiempo: Ajustar la ventana de tiempo para análisis detallado." },
    { &HintTexts::fftDisplay,
      "Pantalla FFT: Analiza el contenido de frecuencias y los efectos del fader.\n\n"
      "Muestra el espectro de frecuencias de las señales de entrada y salida para entender cómo afecta el fader interno a cada frecuencia.\n\n"
      "- Espectro de frecuencias de entrada y salida\n"
      "- Análisis de los efectos del fader por frecuencia\n"
      "- Cambios en el contenido armónico" },
    { &HintTexts::aGainAdjust,
      "Ajuste de A-Ganancia: Ajusta el valor de ganancia y luego elige el modo Saturation u Overdrive para dar forma al tono." },
    { &HintTexts::presetHint,
      "Ayuda de presets: Obtén información de ayuda sobre los presets." },
    { &HintTexts::peakHoldLevel,
      "Nivel de pico retenido: Muestra el valor del nivel de pico retenido." },
    { &HintTexts::durationOverThreshold,
      "Duración sobre el umbral: Muestra el tiempo que la señal permanece por encima del umbral." },
    { &HintTexts::slotA,
      "RANURA A: Cambiar a ranura A para comparación de presets. Hacer clic para activar ranura A." },
    { &HintTexts::slotB,
      "RANURA B: Cambiar a ranura B para comparación de presets. Hacer clic para activar ranura B." },
    { &HintTexts::undo,
      "DESHACER: Deshace el último ajuste de parámetros y restaura el estado anterior." },
    { &HintTexts::save,
      "GUARDAR: Guarda los ajustes actuales en el preset seleccionado." },
    { &HintTexts::deletePreset,
      "ELIMINAR: Elimina el preset seleccionado." },
    { &HintTexts::previous,
      "ANTERIOR: Carga el preset anterior de la categoría actual." },
    { &HintTexts::next,
      "SIGUIENTE: Carga el preset siguiente de la categoría actual." },
    { &HintTexts::detectionValue,
      "Valor de Detección: Muestra el nivel de señal de detección actual." },
};
} // namespace

// Offers the Spanish table to code outside this file, which cannot name the array itself because
// the unnamed namespace gives it internal linkage. Elements are const in the returned type, so a
// caller can read the rows but not patch a text in place; an adjusted wording has to be made in
// the table or in the caller's own copy. Repeated calls return views of the same rows in the same
// order, and the view outlives the call because the array is not a local. The declaration must
// keep matching the signature here, or callers would fail to compile or link.
std::span<const HintEntry> spanishHintEntries() noexcept
{
    // Returning the array by name builds the span from its address and its element count,
    // currently 41, without copying a row or a string. The count follows the initializer list, so
    // a row added before the closing brace is included with no further edit, but a forgotten field
    // still compiles. Some texts depend on others: the release and KNEE hints use "Mantener" as
    // the name of the hold control, so changing that title means changing them too. Mode names
    // such as Linear, Saturation and Overdrive stay in English inside the Spanish sentences, and
    // the A-Ganancia adjustment hint repeats two of them, so both places need the same spelling.
    return spanishEntries;
}
} // namespace LanguageManager::detail
