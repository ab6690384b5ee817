<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>QObject</name>
    <message>
        <source>Ok</source>
        <translation>ОК</translation>
    </message>
</context>
<context>
    <name>TableCopyAction</name>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Копировать</translation>
    </message>
    <message>
        <source>Copy selected text</source>
        <translation>Копировать выделенный текст</translation>
    </message>
</context>
<context>
    <name>Tavrix::DevOutSyncStreamThread</name>
    <message>
        <source>Output data stream stop error</source>
        <translation>Ошибка останова потока выходных данных</translation>
    </message>
    <message>
        <source>Output data stream stopped successfully</source>
        <translation>Поток выходных данных успешно остановлен</translation>
    </message>
</context>
<context>
    <name>Tavrix::Device</name>
    <message>
        <source>Data acquisition started successfully</source>
        <translation>Сбор данных успешно запущен</translation>
    </message>
    <message>
        <source>Data acquisition start error</source>
        <translation>Ошибка запуска сбора данных</translation>
    </message>
    <message>
        <source>Data acquisition stoped successfully</source>
        <translation>Сбор данных успешно остановлен</translation>
    </message>
    <message>
        <source>Data acquisition stop error</source>
        <translation>Ошибка остановки сбора данных</translation>
    </message>
    <message>
        <source>Device opened successfully</source>
        <translation>Устройство успешно открыто</translation>
    </message>
    <message>
        <source>Device open error</source>
        <translation>Ошибка открытия устройства</translation>
    </message>
    <message>
        <source>Device closed successfully</source>
        <translation>Устройство успешно закрыто</translation>
    </message>
    <message>
        <source>Device close error</source>
        <translation>Ошибка закрытия устройства</translation>
    </message>
    <message>
        <source>Device configuration done successfully</source>
        <translation>Настройка устройства успешно выполнена</translation>
    </message>
    <message>
        <source>Device configuration error</source>
        <translation>Ошибка настройки устройства</translation>
    </message>
    <message>
        <source>Found configuration for invalid device type: expected %1, found %2</source>
        <translation>Найдена конфигурация для другого типа устройства: ожидался %1, найден %2</translation>
    </message>
    <message>
        <source>Load config (device %1, key %2)</source>
        <translation>Загрузка конфигурации (устройство %1, ключ %2)</translation>
    </message>
    <message>
        <source>Data receive error</source>
        <translation>Ошибка приёма данных</translation>
    </message>
    <message>
        <source>Data send error</source>
        <translation>Ошибка передачи данных</translation>
    </message>
    <message>
        <source>Output cycle generation setup done successfully</source>
        <translation>Загрузка цикла генерации выходных сигналов выполнена успешно</translation>
    </message>
    <message>
        <source>Output cycle generation setup error</source>
        <translation>Ошибка загрузки цикла генерации выходных сигналов</translation>
    </message>
    <message>
        <source>Output cycle generation started successfully</source>
        <translation>Циклическая генерация выходных сигналов успешно запущена</translation>
    </message>
    <message>
        <source>Output cycle generation start error</source>
        <translation>Ошибка запуска циклической генерации выходных сигналов</translation>
    </message>
    <message>
        <source>Output cycle generation stopped successfully</source>
        <translation>Циклическая генерация выходных сигналов успешно остановлена</translation>
    </message>
    <message>
        <source>Output cycle generation stop error</source>
        <translation>Ошибка останова циклической генерации выходных сигналов</translation>
    </message>
    <message>
        <source>Connection to the device lost</source>
        <translation>Связь с устройством потеряна</translation>
    </message>
</context>
<context>
    <name>Tavrix::Log</name>
    <message>
        <source>Critical Errors</source>
        <translation>Критические ошибки</translation>
    </message>
    <message>
        <source>Errors</source>
        <translation>Ошибки</translation>
    </message>
    <message>
        <source>Warnings</source>
        <translation>Предупреждения</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Информация</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Подробности</translation>
    </message>
    <message>
        <source>Debug 1</source>
        <translation>Отладка 1</translation>
    </message>
    <message>
        <source>Debug 2</source>
        <translation>Отладка 2</translation>
    </message>
    <message>
        <source>Debug 3</source>
        <translation>Отладка 3</translation>
    </message>
</context>
<context>
    <name>Tavrix::LogModel</name>
    <message>
        <source>Record time</source>
        <translation>Время записи</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Уровень</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Текст</translation>
    </message>
</context>
<context>
    <name>Tavrix::LogPanel</name>
    <message>
        <source>Ctrl+D</source>
        <translation>Ctrl+D</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Журнал</translation>
    </message>
    <message>
        <source>Show log level</source>
        <translation>Уровень отображения</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Очистить</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Выделить всё</translation>
    </message>
    <message>
        <source>Recalculate rows size</source>
        <translation>Пересчитать высоту строк</translation>
    </message>
</context>
<context>
    <name>Tavrix::OutSignalFabric</name>
    <message>
        <source>%1: F = %2 %3, Amp = %4, Offs = %5, Phase = %6%7</source>
        <translation>%1: F = %2 %3, Ампл. = %4, Смещ. = %5, Фаза = %6%7</translation>
    </message>
    <message>
        <source>Sinus</source>
        <translation>Синус</translation>
    </message>
    <message>
        <source>%1: Value = %2</source>
        <translation>%1: Значение = %2</translation>
    </message>
    <message>
        <source>Const</source>
        <translation>Константа</translation>
    </message>
    <message>
        <source>%1: F = %2 %3, D = %4 %, Amp Pulse = %5, Amp Pause = %6</source>
        <translation>%1: F = %2 %3, D = %4 %, Ампл. импульса = %5, Ампл. паузы = %6</translation>
    </message>
    <message>
        <source>Pulse</source>
        <translation>Импульс</translation>
    </message>
    <message>
        <source>%1: F = %2 %3, Amp from %4 to %5</source>
        <translation>%1: F = %2 %3, Ампл. от %4 до %5</translation>
    </message>
    <message>
        <source>Ramp</source>
        <translation>Пила</translation>
    </message>
</context>
<context>
    <name>Tavrix::RecordErrors</name>
    <message>
        <source>%1 is not a recording of this workbench</source>
        <translation>%1 не является записью этой программы</translation>
    </message>
    <message>
        <source>Cannot create the recording file %1: %2</source>
        <translation>Не удалось создать файл записи %1: %2</translation>
    </message>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>Не удалось открыть %1: %2</translation>
    </message>
    <message>
        <source>Cannot read the recording: %1</source>
        <translation>Не удалось прочитать запись: %1</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Не удалось записать %1: %2</translation>
    </message>
    <message>
        <source>No recording is open</source>
        <translation>Запись не открыта</translation>
    </message>
    <message>
        <source>Recording stopped: channel %1 lost samples (expected sample %2, got %3)</source>
        <translation>Запись остановлена: канал %1 потерял отсчёты (ожидался отсчёт %2, получен %3)</translation>
    </message>
    <message>
        <source>Recording stopped: no space left for %1</source>
        <translation>Запись остановлена: нет места для %1</translation>
    </message>
    <message>
        <source>Recording stopped: the disk cannot keep up with the data rate</source>
        <translation>Запись остановлена: диск не успевает за потоком данных</translation>
    </message>
    <message>
        <source>Recording stopped: the file could not be written (%1)</source>
        <translation>Запись остановлена: не удалось записать файл (%1)</translation>
    </message>
    <message>
        <source>The recording %1 is damaged: %2</source>
        <translation>Запись %1 повреждена: %2</translation>
    </message>
    <message>
        <source>it holds no channels</source>
        <translation>в ней нет каналов</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>файл не существует</translation>
    </message>
    <message>
        <source>the recorded device has changed</source>
        <translation>записанное устройство изменилось</translation>
    </message>
</context>
<context>
    <name>Tavrix::StdErrors</name>
    <message>
        <source>Data sending in progress. No free space for new data</source>
        <translation>Идёт передача данных. Нет свободного места для новых данных</translation>
    </message>
    <message>
        <source>Output generation already running</source>
        <translation>Генерация сигналов уже запущена</translation>
    </message>
    <message>
        <source>Output signal requires too many points</source>
        <translation>Выходной сигнал требует слишком много точек</translation>
    </message>
    <message>
        <source>Invalid configuration type</source>
        <translation>Неверный тип конфигурации</translation>
    </message>
    <message>
        <source>Unsupported synchronous output generation mode</source>
        <translation>Неподдерживаемый режим синхронной генерации сигналов</translation>
    </message>
</context>
<context>
    <name>Tavrix::Units</name>
    <message>
        <source>V</source>
        <translation>В</translation>
    </message>
    <message>
        <source>mV</source>
        <translation>мВ</translation>
    </message>
    <message>
        <source>µV</source>
        <translation>мкВ</translation>
    </message>
    <message>
        <source>A</source>
        <translation>А</translation>
    </message>
    <message>
        <source>mA</source>
        <translation>мА</translation>
    </message>
    <message>
        <source>µA</source>
        <translation>мкА</translation>
    </message>
    <message>
        <source>m</source>
        <translation>м</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>мм</translation>
    </message>
    <message>
        <source>µm</source>
        <translation>мкм</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Гц</translation>
    </message>
    <message>
        <source>KHz</source>
        <translation>кГц</translation>
    </message>
    <message>
        <source>MHz</source>
        <translation>МГц</translation>
    </message>
    <message>
        <source>rpm</source>
        <translation>об/мин</translation>
    </message>
    <message>
        <source>Ω</source>
        <translation>Ом</translation>
    </message>
    <message>
        <source>°C</source>
        <translation>°C</translation>
    </message>
    <message>
        <source>°</source>
        <translation>°</translation>
    </message>
    <message>
        <source>s</source>
        <translation>с</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>мс</translation>
    </message>
    <message>
        <source>µs</source>
        <translation>мкс</translation>
    </message>
    <message>
        <source>m/s</source>
        <translation>м/с</translation>
    </message>
    <message>
        <source>mm/s</source>
        <translation>мм/с</translation>
    </message>
    <message>
        <source>m/s²</source>
        <translation>м/с²</translation>
    </message>
    <message>
        <source>g</source>
        <translation>g</translation>
    </message>
    <message>
        <source>bit</source>
        <translation>бит</translation>
    </message>
    <message>
        <source>Kbit</source>
        <translation>Кбит</translation>
    </message>
    <message>
        <source>Mbit</source>
        <translation>Мбит</translation>
    </message>
    <message>
        <source>byte</source>
        <translation>байт</translation>
    </message>
    <message>
        <source>Kbyte</source>
        <translation>Кбайт</translation>
    </message>
    <message>
        <source>Mbyte</source>
        <translation>Мбайт</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
</context>
<context>
    <name>Tavrix::kesto</name>
    <message>
        <source>Load blackfin firmware</source>
        <translation>Загрузка прошивки сигнального процессора</translation>
    </message>
    <message>
        <source>Setup FPGA mode</source>
        <translation>Установка режима ПЛИС</translation>
    </message>
    <message>
        <source>Setup channel %1 parameters</source>
        <translation>Настройка параметров канала %1</translation>
    </message>
    <message>
        <source>Setup channels count</source>
        <translation>Установка числа каналов</translation>
    </message>
    <message>
        <source>Setup sync mode</source>
        <translation>Установка режима синхронизации</translation>
    </message>
    <message>
        <source>Setup sync start mode</source>
        <translation>Установка режима синхронного запуска</translation>
    </message>
    <message>
        <source>Setup reference frequency</source>
        <translation>Установка опорной частоты</translation>
    </message>
    <message>
        <source>Setup external reference frequency value</source>
        <translation>Установка значения внешней опорной частоты</translation>
    </message>
    <message>
        <source>Setup adc frequency</source>
        <translation>Установка частоты дискретизации АЦП</translation>
    </message>
    <message>
        <source>Setup pullup resistors</source>
        <translation>Настройка подтягивающих резисторов</translation>
    </message>
    <message>
        <source>Setup output frequency</source>
        <translation>Установка частоты вывода</translation>
    </message>
    <message>
        <source>Process data error</source>
        <translation>Ошибка обработки данных</translation>
    </message>
    <message>
        <source>Prepare data error</source>
        <translation>Ошибка подготовки данных</translation>
    </message>
    <message>
        <source>Invalid channel %1 average value</source>
        <translation>Неверное значение усреднения канала %1</translation>
    </message>
    <message>
        <source>Invalid sync frequency mode</source>
        <translation>Неверный режим синхронизации частоты</translation>
    </message>
    <message>
        <source>Invalid sync start mode</source>
        <translation>Неверный режим синхронного запуска</translation>
    </message>
    <message>
        <source>Invalid internal reference frequency value</source>
        <translation>Неверное значение внутренней опорной частоты</translation>
    </message>
    <message>
        <source>Invalid external reference frequency value</source>
        <translation>Неверное значение внешней опорной частоты</translation>
    </message>
    <message>
        <source>Invalid output frequency value</source>
        <translation>Неверное значение частоты вывода</translation>
    </message>
</context>
<context>
    <name>Tavrix::nuvikNetBrowser</name>
    <message>
        <source>Cannot start network browse for Nuvik modules</source>
        <translation>Не удалось запустить поиск модулей Nuvik в сети</translation>
    </message>
    <message>
        <source>Error occured during wait for new browse event for Nuvik modules</source>
        <translation>Ошибка при ожидании событий поиска модулей Nuvik в сети</translation>
    </message>
</context>
<context>
    <name>TavrixStudio::InReceiveLauncher</name>
    <message>
        <source>Channel </source>
        <translation>Канал </translation>
    </message>
</context>
</TS>
