<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>BlackfinFirmwareSelection</name>
    <message>
        <source>Blackfin firmware file selection</source>
        <translation>Выбор файла прошивки Blackfin</translation>
    </message>
    <message>
        <source>Firmware files</source>
        <translation>Файлы прошивки</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Все файлы</translation>
    </message>
</context>
<context>
    <name>DacSignalDialog</name>
    <message>
        <source>Signal Parameters</source>
        <translation>Параметры сигнала</translation>
    </message>
    <message>
        <source>Signal Type</source>
        <translation>Тип сигнала</translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>Начальное значение</translation>
    </message>
    <message>
        <source>First signal point</source>
        <translation>Первая точка сигнала</translation>
    </message>
    <message>
        <source>Specified value</source>
        <translation>Заданное значение</translation>
    </message>
    <message>
        <source>Don&apos;t change</source>
        <translation>Не изменять</translation>
    </message>
</context>
<context>
    <name>DacSignalParamUiConst</name>
    <message>
        <source>Value</source>
        <translation>Значение</translation>
    </message>
</context>
<context>
    <name>DacSignalParamUiPulse</name>
    <message>
        <source>Frequency</source>
        <translation>Частота</translation>
    </message>
    <message>
        <source>Duty Cycle</source>
        <translation>Коэффициент заполнения</translation>
    </message>
    <message>
        <source>Pulse amplitude</source>
        <translation>Амплитуда импульса</translation>
    </message>
    <message>
        <source>Pause amplitude</source>
        <translation>Амплитуда паузы</translation>
    </message>
</context>
<context>
    <name>DacSignalParamUiRamp</name>
    <message>
        <source>Frequency</source>
        <translation>Частота</translation>
    </message>
    <message>
        <source>Initial Amplitude</source>
        <translation>Начальная амплитуда</translation>
    </message>
    <message>
        <source>End Amplitude</source>
        <translation>Конечная амплитуда</translation>
    </message>
</context>
<context>
    <name>DacSignalParamUiSin</name>
    <message>
        <source>Frequency</source>
        <translation>Частота</translation>
    </message>
    <message>
        <source>Amplitude</source>
        <translation>Амплитуда</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>Смещение</translation>
    </message>
    <message>
        <source>Phase</source>
        <translation>Фаза</translation>
    </message>
</context>
<context>
    <name>IpAddrAddDialog</name>
    <message>
        <source>IP address addition</source>
        <translation>Добавление IP-адреса</translation>
    </message>
    <message>
        <source>IP address</source>
        <translation>IP-адрес</translation>
    </message>
    <message>
        <source>Device type</source>
        <translation>Тип устройства</translation>
    </message>
</context>
<context>
    <name>IpAddrConfigDialog</name>
    <message>
        <source>IP address configuration</source>
        <translation>Настройка IP-адресов</translation>
    </message>
    <message>
        <source>Add IP address</source>
        <translation>Добавить IP-адрес</translation>
    </message>
    <message>
        <source>Remove IP address</source>
        <translation>Удалить IP-адрес</translation>
    </message>
</context>
<context>
    <name>KestoConfigDialog</name>
    <message>
        <source>Device configuration</source>
        <translation>Настройка устройства</translation>
    </message>
    <message>
        <source>Device Information</source>
        <translation>Информация об устройстве</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>Серийный номер</translation>
    </message>
    <message>
        <source>PLDA firmware version</source>
        <translation>Версия прошивки PLDA</translation>
    </message>
    <message>
        <source>FPGA firmware version</source>
        <translation>Версия прошивки ПЛИС</translation>
    </message>
    <message>
        <source>ARM firmware version</source>
        <translation>Версия прошивки ARM</translation>
    </message>
    <message>
        <source>Input frequency</source>
        <translation>Частота ввода</translation>
    </message>
    <message>
        <source>Adc frequency</source>
        <translation>Частота АЦП</translation>
    </message>
    <message>
        <source>Channel frequency</source>
        <translation>Частота на канал</translation>
    </message>
    <message>
        <source>Use max channel frequency</source>
        <translation>Максимальная частота на канал</translation>
    </message>
    <message>
        <source>Sync Mode</source>
        <translation>Синхронизация</translation>
    </message>
    <message>
        <source>Sync frequency mode</source>
        <translation>Источник частоты</translation>
    </message>
    <message>
        <source>Sync start mode</source>
        <translation>Условие старта</translation>
    </message>
    <message>
        <source>Reference frequency</source>
        <translation>Опорная частота</translation>
    </message>
    <message>
        <source>Pull resistors</source>
        <translation>Подтягивающие резисторы</translation>
    </message>
    <message>
        <source>DI1-8</source>
        <translation>DI1-8</translation>
    </message>
    <message>
        <source>DI9-16</source>
        <translation>DI9-16</translation>
    </message>
    <message>
        <source>DI_SYN1</source>
        <translation>DI_SYN1</translation>
    </message>
    <message>
        <source>DI_SYN2</source>
        <translation>DI_SYN2</translation>
    </message>
    <message>
        <source>CONV_IN</source>
        <translation>CONV_IN</translation>
    </message>
    <message>
        <source>START_IN</source>
        <translation>START_IN</translation>
    </message>
    <message>
        <source>DAC settings</source>
        <translation>Настройки ЦАП</translation>
    </message>
    <message>
        <source>Out Frequency</source>
        <translation>Частота вывода</translation>
    </message>
    <message>
        <source>Out mode</source>
        <translation>Режим вывода</translation>
    </message>
    <message>
        <source>Channel 1</source>
        <translation>Канал 1</translation>
    </message>
    <message>
        <source>Channel 2</source>
        <translation>Канал 2</translation>
    </message>
    <message>
        <source>Blackfin firmware</source>
        <translation>Прошивка Blackfin</translation>
    </message>
    <message>
        <source>ADC Channels</source>
        <translation>Каналы АЦП</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Канал</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Режим</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>Диапазон</translation>
    </message>
    <message>
        <source>Average</source>
        <translation>Усреднение</translation>
    </message>
    <message>
        <source>DAC</source>
        <translation>ЦАП</translation>
    </message>
    <message>
        <source>Galvanic decoupling</source>
        <translation>Гальваническая развязка</translation>
    </message>
    <message>
        <source>BlackFin</source>
        <translation>BlackFin</translation>
    </message>
    <message>
        <source>Ethernet</source>
        <translation>Ethernet</translation>
    </message>
    <message>
        <source>Industrial</source>
        <translation>Индустриальное исполнение</translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation>Канал %1</translation>
    </message>
    <message>
        <source>All Channels</source>
        <translation>Все каналы</translation>
    </message>
    <message>
        <source>Cycle</source>
        <translation>Циклический</translation>
    </message>
    <message>
        <source>Stream</source>
        <translation>Потоковый</translation>
    </message>
    <message>
        <source>ADC configuration error</source>
        <translation>Ошибка настройки АЦП</translation>
    </message>
    <message>
        <source>Comm. mode</source>
        <translation>С общей землёй</translation>
    </message>
    <message>
        <source>Diff.</source>
        <translation>Дифф.</translation>
    </message>
    <message>
        <source>Zero</source>
        <translation>Нуль</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Выкл.</translation>
    </message>
    <message>
        <source>Internal</source>
        <translation>Внутренний</translation>
    </message>
    <message>
        <source>From external master</source>
        <translation>От внешнего ведущего</translation>
    </message>
    <message>
        <source>SYN1 Rise</source>
        <translation>SYN1 фронт</translation>
    </message>
    <message>
        <source>SYN2 Rise</source>
        <translation>SYN2 фронт</translation>
    </message>
    <message>
        <source>SYN1 Fall</source>
        <translation>SYN1 спад</translation>
    </message>
    <message>
        <source>SYN2 Fall</source>
        <translation>SYN2 спад</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>De&amp;vices</source>
        <translation>&amp;Устройства</translation>
    </message>
    <message>
        <source>Data ac&amp;quisition</source>
        <translation>&amp;Сбор данных</translation>
    </message>
    <message>
        <source>Wi&amp;ndows</source>
        <translation>&amp;Окна</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Язык</translation>
    </message>
    <message>
        <source>Devices panel</source>
        <translation>Панель устройств</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>&amp;Старт</translation>
    </message>
    <message>
        <source>Start data acquisition/generation</source>
        <translation>Запустить сбор данных/генерацию сигналов</translation>
    </message>
    <message>
        <source>Ctrl+R</source>
        <translation>Ctrl+R</translation>
    </message>
    <message>
        <source>St&amp;op</source>
        <translation>С&amp;топ</translation>
    </message>
    <message>
        <source>Stop data acquisition/generation</source>
        <translation>Остановить сбор данных/генерацию сигналов</translation>
    </message>
    <message>
        <source>Ctrl+T</source>
        <translation>Ctrl+T</translation>
    </message>
    <message>
        <source>&amp;Refresh device list</source>
        <translation>&amp;Обновить список устройств</translation>
    </message>
    <message>
        <source>Ctrl+Shift+R</source>
        <translation>Ctrl+Shift+R</translation>
    </message>
    <message>
        <source>&amp;Application settings...</source>
        <translation>&amp;Настройки приложения...</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>&amp;Close application</source>
        <translation>&amp;Закрыть приложение</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>&amp;Log</source>
        <translation>&amp;Журнал</translation>
    </message>
    <message>
        <source>Show log panel</source>
        <translation>Показать панель журнала</translation>
    </message>
    <message>
        <source>&amp;Signal parameters</source>
        <translation>&amp;Параметры сигнала</translation>
    </message>
    <message>
        <source>Show panel with signal parameters</source>
        <translation>Показать панель параметров сигнала</translation>
    </message>
    <message>
        <source>&amp;Devices Panel</source>
        <translation>Панель &amp;устройств</translation>
    </message>
    <message>
        <source>Show panel with devices tree</source>
        <translation>Показать панель с деревом устройств</translation>
    </message>
    <message>
        <source>&amp;Configure connection IP addresses...</source>
        <translation>&amp;Настройка IP-адресов для подключения...</translation>
    </message>
    <message>
        <source>Configure connection IP addresses...</source>
        <translation>Настройка IP-адресов для подключения...</translation>
    </message>
    <message>
        <source>&amp;Browse Local Network Devices...</source>
        <translation>&amp;Поиск устройств в локальной сети...</translation>
    </message>
    <message>
        <source>Browse Local Network Devices...</source>
        <translation>Поиск устройств в локальной сети...</translation>
    </message>
    <message>
        <source>Sa&amp;ve screenshot</source>
        <translation>Сохранить снимок &amp;экрана</translation>
    </message>
    <message>
        <source>&amp;Save data block</source>
        <translation>&amp;Сохранить блок данных</translation>
    </message>
    <message>
        <source>&amp;Device Configuration...</source>
        <translation>&amp;Конфигурация устройства...</translation>
    </message>
    <message>
        <source>&amp;Modify Interface Configuration...</source>
        <translation>&amp;Изменить настройки интерфейса...</translation>
    </message>
    <message>
        <source>&amp;Update Firmware...</source>
        <translation>О&amp;бновить прошивку...</translation>
    </message>
    <message>
        <source>Asynchronous Input/Output...</source>
        <translation>Асинхронный ввод/вывод...</translation>
    </message>
    <message>
        <source>&amp;System</source>
        <translation>&amp;Системный</translation>
    </message>
    <message>
        <source>Set system language</source>
        <translation>Использовать язык системы</translation>
    </message>
    <message>
        <source>&amp;Russian</source>
        <translation>&amp;Русский</translation>
    </message>
    <message>
        <source>Set Russian language</source>
        <translation>Установить русский язык</translation>
    </message>
    <message>
        <source>&amp;English</source>
        <translation>&amp;Английский</translation>
    </message>
    <message>
        <source>Set English language</source>
        <translation>Установить английский язык</translation>
    </message>
    <message>
        <source>Re&amp;cord</source>
        <translation>&amp;Запись</translation>
    </message>
    <message>
        <source>Record every sample of the run to a file</source>
        <translation>Записывать каждый отсчёт сеанса в файл</translation>
    </message>
    <message>
        <source>Ctrl+E</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>Open recording for &amp;replay...</source>
        <translation>Открыть запись для &amp;воспроизведения...</translation>
    </message>
    <message>
        <source>&amp;Export figures log as CSV...</source>
        <translation>&amp;Экспорт журнала параметров в CSV...</translation>
    </message>
</context>
<context>
    <name>NetworkBrowserDialog</name>
    <message>
        <source>Local Network Devices</source>
        <translation>Устройства в локальной сети</translation>
    </message>
    <message>
        <source>Enable network devices discovery</source>
        <translation>Включить обнаружение сетевых устройств</translation>
    </message>
</context>
<context>
    <name>PlotConfigDialog</name>
    <message>
        <source>Graphic settings</source>
        <translation>Настройки графика</translation>
    </message>
    <message>
        <source>X axe</source>
        <translation>Ось X</translation>
    </message>
    <message>
        <source>Autoscale</source>
        <translation>Автомасштаб</translation>
    </message>
    <message>
        <source>Minimum value</source>
        <translation>Минимальное значение</translation>
    </message>
    <message>
        <source>Maximum value</source>
        <translation>Максимальное значение</translation>
    </message>
    <message>
        <source>Y axe</source>
        <translation>Ось Y</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Application Settings</source>
        <translation>Настройки приложения</translation>
    </message>
    <message>
        <source>ADC data processing</source>
        <translation>Обработка данных АЦП</translation>
    </message>
    <message>
        <source>Processing block time</source>
        <translation>Длительность блока обработки</translation>
    </message>
    <message>
        <source>Processing block interval</source>
        <translation>Интервал блоков обработки</translation>
    </message>
    <message>
        <source>Spectral Processing</source>
        <translation>Спектральная обработка</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>Запись</translation>
    </message>
    <message>
        <source>Log every block&apos;s figures in the recording</source>
        <translation>Записывать параметры каждого блока в файл записи</translation>
    </message>
    <message>
        <source>Record 64-bit samples (default 32-bit)</source>
        <translation>Записывать 64-битные отсчёты (по умолчанию 32-битные)</translation>
    </message>
</context>
<context>
    <name>Tavrix::OutSignalFabric</name>
    <message>
        <source>Const</source>
        <translation>Константа</translation>
    </message>
    <message>
        <source>Pulse</source>
        <translation>Импульс</translation>
    </message>
    <message>
        <source>Ramp</source>
        <translation>Пила</translation>
    </message>
    <message>
        <source>Sinus</source>
        <translation>Синус</translation>
    </message>
</context>
<context>
    <name>TavrixStudio::AdcBlockReceivePlugin</name>
    <message>
        <source>Blocks hold at most %1 samples: at %2 samples/s per channel the block time of %3 ms gives blocks of %4 ms</source>
        <translation>Блок вмещает не более %1 отсчётов: при %2 отсчётов/с на канал время блока %3 мс даёт блоки по %4 мс</translation>
    </message>
    <message>
        <source>Block processing fell behind the incoming data: %1 blocks were dropped whole in this run (the queue holds at most %2 MB)</source>
        <translation>Обработка блоков не успевала за поступающими данными: за этот запуск целиком отброшено блоков: %1 (очередь вмещает не более %2 МБ)</translation>
    </message>
</context>
<context>
    <name>TavrixStudio::BlockTimeGraphPlugin</name>
    <message>
        <source>Time, ms</source>
        <translation>Время, мс</translation>
    </message>
    <message>
        <source>Amplitude, V</source>
        <translation>Амплитуда, В</translation>
    </message>
</context>
<context>
    <name>TavrixStudio::ChannelSignalParamPanel</name>
    <message>
        <source>Signal parameters</source>
        <translation>Параметры сигнала</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Устройство</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Канал</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Цвет</translation>
    </message>
    <message>
        <source>DC</source>
        <translation>Пост.</translation>
    </message>
    <message>
        <source>AC</source>
        <translation>Перем.</translation>
    </message>
    <message>
        <source>Peak Freq</source>
        <translation>Частота пика</translation>
    </message>
    <message>
        <source>Peak Amp</source>
        <translation>Амплитуда пика</translation>
    </message>
    <message>
        <source>SNR</source>
        <translation>ОСШ</translation>
    </message>
    <message>
        <source>THD</source>
        <translation>КНИ</translation>
    </message>
    <message>
        <source>SINAD</source>
        <translation>ОСШИ</translation>
    </message>
    <message>
        <source>SFDR</source>
        <translation>ДДБП</translation>
    </message>
    <message>
        <source>ENOB</source>
        <translation>ЭЧР</translation>
    </message>
    <message>
        <source>Stale: %1 stopped answering, the values are its last ones</source>
        <translation>Устарело: %1 перестало отвечать, показаны последние полученные значения</translation>
    </message>
    <message>
        <source>(stale)</source>
        <translation>(устарело)</translation>
    </message>
</context>
<context>
    <name>TavrixStudio::DeviceTree</name>
    <message>
        <source>Refresh list of devices...</source>
        <translation>Обновление списка устройств...</translation>
    </message>
    <message>
        <source>Connection lost: the values shown are stale. Refresh the list once the device is back.</source>
        <translation>Связь потеряна: показанные значения устарели. Обновите список, когда устройство снова будет доступно.</translation>
    </message>
</context>
<context>
    <name>TavrixStudio::InReceiveLauncher</name>
    <message>
        <source>Channel </source>
        <translation>Канал </translation>
    </message>
    <message>
        <source>Data acquisition error</source>
        <translation>Ошибка сбора данных</translation>
    </message>
    <message>
        <source>Error occured during data acquisition</source>
        <translation>Во время сбора данных произошла ошибка</translation>
    </message>
</context>
<context>
    <name>TavrixStudio::IpAddrConfig</name>
    <message>
        <source>Device type</source>
        <translation>Тип устройства</translation>
    </message>
    <message>
        <source>IP address</source>
        <translation>IP-адрес</translation>
    </message>
    <message>
        <source>No %1 device answered at the address %2</source>
        <translation>Устройство %1 не ответило по адресу %2</translation>
    </message>
    <message>
        <source>Looking for the device at this address...</source>
        <translation>Поиск устройства по этому адресу...</translation>
    </message>
    <message>
        <source>The device answered at this address</source>
        <translation>Устройство ответило по этому адресу</translation>
    </message>
    <message>
        <source>No answer at this address: %1</source>
        <translation>Нет ответа по этому адресу: %1</translation>
    </message>
</context>
<context>
    <name>TavrixStudio::MainWindow</name>
    <message>
        <source>FFT plans: %1</source>
        <translation>Планы БПФ: %1</translation>
    </message>
    <message>
        <source>Application started</source>
        <translation>Приложение запущено</translation>
    </message>
    <message>
        <source>Device discovery error</source>
        <translation>Ошибка поиска устройств</translation>
    </message>
    <message>
        <source>Error occured during device discovery</source>
        <translation>Во время поиска устройств произошла ошибка</translation>
    </message>
    <message>
        <source>Output generation buffer underflow occured</source>
        <translation>Опустошение буфера генерации сигналов</translation>
    </message>
    <message>
        <source>The device list will be refreshed when the run stops</source>
        <translation>Список устройств будет обновлён после остановки сбора данных</translation>
    </message>
    <message>
        <source>A run is going: the device list will be refreshed when it stops.</source>
        <translation>Идёт сбор данных: список устройств будет обновлён после его остановки.</translation>
    </message>
    <message>
        <source>Not while a run is going: stop the run first.</source>
        <translation>Недоступно во время сбора данных: сначала остановите сбор.</translation>
    </message>
    <message>
        <source>Saving screen image</source>
        <translation>Сохранение снимка экрана</translation>
    </message>
    <message>
        <source>Screen image saved successfully</source>
        <translation>Снимок экрана успешно сохранён</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Cannot save screen image to file!</source>
        <translation>Не удалось сохранить снимок экрана в файл!</translation>
    </message>
    <message>
        <source>Start error</source>
        <translation>Ошибка запуска</translation>
    </message>
    <message>
        <source>No device has been started</source>
        <translation>Ни одно устройство не запущено</translation>
    </message>
    <message>
        <source>No data to save!</source>
        <translation>Нет данных для сохранения!</translation>
    </message>
    <message>
        <source>Saving data block</source>
        <translation>Сохранение блока данных</translation>
    </message>
    <message>
        <source>Cannot open file for write!</source>
        <translation>Не удалось открыть файл для записи!</translation>
    </message>
    <message>
        <source>Cannot write data block to file!</source>
        <translation>Не удалось записать блок данных в файл!</translation>
    </message>
    <message>
        <source>Data block was saved successfully</source>
        <translation>Блок данных успешно сохранён</translation>
    </message>
    <message>
        <source>Record to file</source>
        <translation>Запись в файл</translation>
    </message>
    <message>
        <source>Recordings (*.h5)</source>
        <translation>Записи (*.h5)</translation>
    </message>
    <message>
        <source>Recording error</source>
        <translation>Ошибка записи</translation>
    </message>
    <message>
        <source>Open recording for replay</source>
        <translation>Открыть запись для воспроизведения</translation>
    </message>
    <message>
        <source>Recordings (*.h5 *.hdf5);;All files (*)</source>
        <translation>Записи (*.h5 *.hdf5);;Все файлы (*)</translation>
    </message>
    <message>
        <source>Cannot open recording</source>
        <translation>Не удалось открыть запись</translation>
    </message>
    <message>
        <source>Export figures log: recording</source>
        <translation>Экспорт журнала параметров: запись</translation>
    </message>
    <message>
        <source>The recording %1 holds no figures log (switch it on in the application settings before recording)</source>
        <translation>Запись %1 не содержит журнала параметров (включите его в настройках приложения перед записью)</translation>
    </message>
    <message>
        <source>Export figures log</source>
        <translation>Экспорт журнала параметров</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>Файлы CSV (*.csv)</translation>
    </message>
    <message>
        <source>Figures log exported</source>
        <translation>Журнал параметров экспортирован</translation>
    </message>
    <message>
        <source>%1 is open for replay and cannot be recorded over</source>
        <translation>%1 открыт для воспроизведения, запись в него невозможна</translation>
    </message>
</context>
<context>
    <name>TavrixStudio::NetworkBrowserModel</name>
    <message>
        <source>Instance name</source>
        <translation>Имя экземпляра</translation>
    </message>
    <message>
        <source>Device name</source>
        <translation>Имя устройства</translation>
    </message>
    <message>
        <source>Device serial</source>
        <translation>Серийный номер</translation>
    </message>
    <message>
        <source>IP address</source>
        <translation>IP-адрес</translation>
    </message>
</context>
<context>
    <name>TavrixStudio::OutSigGenaration</name>
    <message>
        <source>Data setup error</source>
        <translation>Ошибка подготовки данных</translation>
    </message>
    <message>
        <source>Error occured during output generation initialization</source>
        <translation>Ошибка при инициализации генерации вывода</translation>
    </message>
    <message>
        <source>Data generation error</source>
        <translation>Ошибка генерации данных</translation>
    </message>
    <message>
        <source>Error occured during output generation start</source>
        <translation>Ошибка при запуске генерации вывода</translation>
    </message>
    <message>
        <source>Error occured during data generation</source>
        <translation>Ошибка во время генерации данных</translation>
    </message>
</context>
<context>
    <name>TavrixStudio::SpectrumGraphPlugin</name>
    <message>
        <source>Frequency, Hz</source>
        <translation>Частота, Гц</translation>
    </message>
    <message>
        <source>Spectrum, dB</source>
        <translation>Спектр, дБ</translation>
    </message>
</context>
<context>
    <name>WaitDialog</name>
    <message>
        <source>Waiting...</source>
        <translation>Ожидание...</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Measurement workbench for Pevor and Nuvik data-acquisition modules.</source>
        <translation>Измерительная станция для модулей сбора данных Pevor и Nuvik.</translation>
    </message>
</context>
<context>
    <name>ConfigPasswordDialog</name>
    <message>
        <source>Changes saving</source>
        <translation>Сохранение изменений</translation>
    </message>
    <message>
        <source>Enter password to write new device interface settings.</source>
        <translation>Введите пароль для записи новых настроек интерфейса устройства.</translation>
    </message>
    <message>
        <source>(leave empty string if password not set)</source>
        <translation>(оставьте пустым, если пароль не установлен)</translation>
    </message>
</context>
<context>
    <name>KestoAsyncIoDialog</name>
    <message>
        <source>Asynchronous Input/Output</source>
        <translation>Асинхронный ввод-вывод</translation>
    </message>
    <message>
        <source>Digital lines</source>
        <translation>Цифровые линии</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Вывод</translation>
    </message>
    <message>
        <source>HEX Value</source>
        <translation>HEX-значение</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>Ввод</translation>
    </message>
    <message>
        <source>DAC</source>
        <translation>ЦАП</translation>
    </message>
    <message>
        <source>Output to DAC%1</source>
        <translation>Вывод на ЦАП%1</translation>
    </message>
    <message>
        <source>Write digital outputs</source>
        <translation>Запись цифровых выходов</translation>
    </message>
    <message>
        <source>Read digital inputs</source>
        <translation>Чтение цифровых входов</translation>
    </message>
    <message>
        <source>Write DAC value</source>
        <translation>Запись значения ЦАП</translation>
    </message>
</context>
<context>
    <name>TavrixStudio::BlockGraphPlugin</name>
    <message>
        <source>(stale)</source>
        <translation>(устарело)</translation>
    </message>
</context>
<context>
    <name>ReplayDevPlugin</name>
    <message>
        <source>At the recorded rate</source>
        <translation>С частотой записи</translation>
    </message>
    <message>
        <source>As fast as processing takes it</source>
        <translation>С максимальной скоростью обработки</translation>
    </message>
    <message>
        <source>Replay</source>
        <translation>Воспроизведение</translation>
    </message>
    <message>
        <source>Play the recording:</source>
        <translation>Воспроизводить запись:</translation>
    </message>
</context>
<context>
    <name>TavrixStudio::RecordController</name>
    <message>
        <source>The run&apos;s channels do not match its devices</source>
        <translation>Каналы сеанса не соответствуют его устройствам</translation>
    </message>
    <message>
        <source>Recording to %1 could not start</source>
        <translation>Не удалось начать запись в %1</translation>
    </message>
    <message>
        <source>Recording to %1</source>
        <translation>Запись в %1</translation>
    </message>
    <message>
        <source>Recording to %1 stopped</source>
        <translation>Запись в %1 остановлена</translation>
    </message>
    <message>
        <source>Recording to %1 finished: %2 samples</source>
        <translation>Запись в %1 завершена: отсчётов %2</translation>
    </message>
</context>
<context>
    <name>TavrixStudio::RecordIndicator</name>
    <message>
        <source>%1 MS</source>
        <translation>%1 млн отсч.</translation>
    </message>
    <message>
        <source>%1 S</source>
        <translation>%1 отсч.</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>неизвестно</translation>
    </message>
    <message>
        <source>Recording %1, %2, %3, free %4</source>
        <translation>Запись %1, %2, %3, свободно %4</translation>
    </message>
</context>
</TS>
