// Chinese hover-hint texts: the main controls and the detection value.

#include "settings/LanguageManagerHintTables.h"

namespace LanguageManager::detail
{
namespace
{
// Holds 41 of the 58 members of HintTexts; the other 17, such as basicAdvanced and miniFull, have
// no entry and reach the caller as empty strings, not as English. Neighbouring literals are joined
// by the compiler with nothing in between, so a line break exists only where \n is written. By the
// rules stated in HintSystem.h, that also decides the layout: the range hint has no line feed and
// wraps by character, while the threshold hint has some and is shown line by line without
// wrapping.
constexpr HintEntry chineseEntries[] = {
    { &HintTexts::inputGain,
      "输入增益: 为Quillmarsh的动态引擎设置输入信号的余量。" },
    { &HintTexts::threshold,
      "阈值: 设置门限启动的参考点。\n\n"
      "功能:\n"
      "- 根据信号电平决定门何时打开\n"
      "- 信号超过阈值时: 门打开\n"
      "- 信号低于阈值时: 门保持关闭\n"
      "- 控制门动作的触发点" },
    { &HintTexts::range,
      "范围: 控制门关闭时信号被衰减的程度。" },
    { &HintTexts::attack,
      "攻击: 控制触发后门打开的速度。" },
    { &HintTexts::hold,
      "保持: 将释放阶段的开始推迟一段固定的时间。\n\n"
      "功能:\n"
      "- 推迟释放阶段开始的时刻\n"
      "- 在指定时间内将推子保持在激活电平\n"
      "- 保持时间较长: 释放开始得更晚，门打开更久\n"
      "- 保持时间较短: 释放开始得更早，门控更紧凑" },
    { &HintTexts::release,
      "释放: 控制保持时间结束后门关闭的速度。" },
    { &HintTexts::knee,
      "KNEE: 通过移动检测参考点来调整门的启动时机。\n\n"
      "功能:\n"
      "- 将检测参考点在时间上提前\n"
      "- 以阈值减去KNEE值的电平作为检测点\n"
      "- 效果与降低阈值相同\n"
      "- 可自由调整保持阶段之前的门保持时间" },
    { &HintTexts::aGain,
      "A-增益: 控制超过阈值的信号的增益电平。\n\n"
      "功能:\n"
      "- 调整超过阈值的信号电平\n"
      "- 只影响阈值以上的信号\n\n"
      "可用模式:\n"
      "- Linear: 干净的增益调整，透明处理\n"
      "- Saturation: 加入细微的谐波色彩，温暖的特性\n"
      "- Overdrive: 加入强烈的谐波强调，激进的特性" },
    { &HintTexts::ambience,
      "环境: 为门的尾音加入短而自然的混响。\n\n"
      "功能:\n"
      "- 为门的释放尾音加入混响\n"
      "- OFF: 无混响，干净的门控\n"
      "- Small: 细微的房间音色，自然衰减\n"
      "- Medium: 更明显的混响尾音\n"
      "- 避免生硬的截断" },
    { &HintTexts::oversampling,
      "过采样: 提高内部处理分辨率以减少混叠。" },
    { &HintTexts::faderTrace,
      "推子轨迹: 实时显示内部推子的包络。" },
    { &HintTexts::accent,
      "重音: 在攻击阶段临时提升增益以突出瞬态。" },
    { &HintTexts::hysteresis,
      "滞后: 为推子的上升和下降设置不同的电平阈值以避免反复动作。" },
    { &HintTexts::sCurve,
      "S-曲线: 调整攻击/释放曲线的形状。\n\n"
      "- 在平滑过渡和快速响应之间调整\n"
      "- 控制推子运动的特性\n"
      "- 塑造富有音乐性的推子行为" },
    { &HintTexts::outputGain,
      "输出增益: 在内部推子处理之后调整最终输出电平。" },
    { &HintTexts::detectionMode,
      "检测模式: 选择决定推子运动的分析方式。\n\n"
      "可用模式:\n"
      "- 1 Sample: 即时检测，响应最快，保留所有瞬态\n"
      "- 40 Sample: 带轻微平滑的快速检测，适合大多数音源\n"
      "- RMS (5ms): 平滑检测，响应自然，适合人声和乐器\n"
      "- RMS (10ms): 非常平滑的检测，富有音乐性，适合持续音\n"
      "- RMS (30ms): 极其平滑的检测，响应最慢，适合氛围声音" },
    { &HintTexts::bypass,
      "旁路: 在保持视觉反馈的同时旁路音频处理。\n\n"
      "- 音频输出: 原始信号不经处理直接通过\n"
      "- 视觉元素: 波形显示、推子轨迹、电平表和控件保持工作\n"
      "- 非常适合一边观察信号一边进行A/B比较" },
    { &HintTexts::freezeMode,
      "冻结模式: 停止波形移动以详细分析推子。\n\n"
      "- 静止的波形便于分析\n"
      "- 详细检查推子行为\n"
      "- 精确调整参数" },
    { &HintTexts::focusMode,
      "聚焦模式: 详细分析内部推子的行为。\n\n"
      "- 推子行为的详细分析\n"
      "- 精确的时间可视化\n"
      "- 检查推子运动的各个阶段" },
    { &HintTexts::reverseMode,
      "反向模式: 反转内部推子的行为。\n\n"
      "- 信号超过阈值时推子向下移动\n"
      "- 闪避效果和创意声音设计\n"
      "- 反转所有推子行为" },
    { &HintTexts::analyzer,
      "分析器: 可视化信号和内部推子的行为。\n\n"
      "- 实时频率分析\n"
      "- 理解推子行为\n"
      "- 支持专业混音" },
    { &HintTexts::sidechain,
      "侧链: 对内部推子检测进行高级控制。\n\n"
      "- 高级检测信号处理\n"
      "- 用于推子控制的频率滤波\n"
      "- 创意侧链效果" },
    { &HintTexts::utility,
      "工具: 访问高级工具和设置。\n\n"
      "打开带有更多工具和设置的工具面板，适合高级用户微调内部推子系统。\n\n"
      "- 高级工具和设置\n"
      "- 专业功能\n"
      "- 微调选项" },
    { &HintTexts::language,
      "语言\n\n"
      "英语、韩语、日语、中文、西班牙语、法语支持" },
    { &HintTexts::presetManager,
      "预设管理器: 整理内部推子设置。\n\n"
      "打开预设管理窗口，可以加载、保存和整理推子设置。\n\n"
      "- 加载和保存推子预设\n"
      "- 整理推子配置\n"
      "- 创建预设库" },
    { &HintTexts::info,
      "信息: 查看插件信息和开发者详情。\n\n"
      "打开插件信息面板，显示Quillmarsh的版本、开发者和技术详情。\n\n"
      "- 查看版本信息\n"
      "- 查看开发者详情\n"
      "- 获取技术信息" },
    { &HintTexts::advancedOnly,
      "仅高级: 显示所有高级功能。\n\n"
      "为有经验的用户显示所有高级功能和参数。\n\n"
      "- 显示所有高级功能\n"
      "- 专业级参数\n"
      "- 专家级控制" },
    { &HintTexts::timespanControl,
      "时间范围控制: 调整详细分析的时间窗口。" },
    { &HintTexts::fftDisplay,
      "FFT显示: 分析频率内容和推子效果。\n\n"
      "显示输入和输出信号的频谱，帮助了解内部推子如何影响不同频率。\n\n"
      "- 显示输入和输出的频谱\n"
      "- 分析推子对不同频率的影响\n"
      "- 了解谐波内容的变化" },
    { &HintTexts::aGainAdjust,
      "A-增益调整: 先调整增益值，再选择Saturation或Overdrive模式进行音色塑造。" },
    { &HintTexts::presetHint,
      "预设提示: 获取预设的帮助信息。" },
    { &HintTexts::peakHoldLevel,
      "峰值保持电平: 显示峰值保持电平值。" },
    { &HintTexts::durationOverThreshold,
      "超过阈值持续时间: 显示信号超过阈值的持续时间。" },
    { &HintTexts::slotA,
      "A插槽: 切换到A插槽进行预设比较。点击激活A插槽。" },
    { &HintTexts::slotB,
      "B插槽: 切换到B插槽进行预设比较。点击激活B插槽。" },
    { &HintTexts::undo,
      "撤销: 撤销上一次参数调整并恢复之前的状态。" },
    { &HintTexts::save,
      "保存: 将当前设置保存到当前选中的预设。" },
    { &HintTexts::deletePreset,
      "删除: 删除当前选中的预设。" },
    { &HintTexts::previous,
      "上一个: 加载当前类别中的上一个预设。" },
    { &HintTexts::next,
      "下一个: 加载当前类别中的下一个预设。" },
    { &HintTexts::detectionValue,
      "检测值: 显示当前检测信号电平。" },
};
} // namespace

// The only way to reach the table, which is private to this source file. detail::hintEntries calls
// it for index 3, and getHintTexts then walks the result and converts each text, so nothing is
// decoded or allocated here.
std::span<const HintEntry> chineseHintEntries() noexcept
{
    // The array converts to a span that takes its length from the array type, so an entry added to
    // or removed from the table needs no count to be adjusted. The span stays valid after the
    // return because the table has static storage.
    return chineseEntries;
}
} // namespace LanguageManager::detail
