<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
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
</context>
<context>
    <name>TavrixStudio::DeviceTree</name>
    <message>
        <source>Refresh list of devices...</source>
        <translation>Обновление списка устройств...</translation>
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
</context>
<context>
    <name>TavrixStudio::MainWindow</name>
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
</TS>
